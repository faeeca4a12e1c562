#pragma once
// The standard message box: a dimming filter over the whole screen, a framed
// panel with a centred message, and none, one or two captioned buttons that
// write the answer into the caller's variable. The caller owns and shows the
// group (normally modal, layer 3) and closes the box once it has the answer.

#include <string>

class CMorvaneFont;
class CObjectGroup;

enum EPopupType {
    kPopupYesNo = 0,    // Yes and No
    kPopupSingle = 1,   // one centred acknowledgement button
    kPopupNoButton = 2, // the message only; the caller closes it
};

// Fills the group with the box's widgets, each named prefix + its part, and
// puts the keyboard cursor on the Yes (or single) button. Yes writes
// yesValue; No hides the group and writes noValue unless it is -1. An unknown
// type is reported and gives a single button at the Yes place, without caption.
void CreatePopUpWindow(CObjectGroup *group, CMorvaneFont *font, int type, const std::string &message,
                       const std::string &prefix, int *result, int yesValue, int noValue,
                       const std::string &noText, const std::string &yesText, const std::string &singleText,
                       bool opaqueFilter);
