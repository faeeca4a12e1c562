#pragma once
// Readable source of a dialogue file ("Data\dialogs\<name>.dlg"). A dialogue
// file names everything by its row in the game tables, so the source names
// things as the global lists source does and is turned into rows against it.
//
// One record per line; blank lines and lines starting with '#' are ignored;
// indentation is free; fields are separated by blanks (quotes as in the
// global lists source). Names are matched without case.
//
//   character NAME            first: the dialogue's character
//   concept ID                the next concept, with the cases below it
//   case [prologue|epilogue]  the next case of the last concept
//   when [not] TEST           a condition of the last case; a case without
//                             one always holds. TEST is one of:
//       carries ITEM | visited SCENE | state GAMESTATE =|>|< VALUE |
//       talked DIALOG | said CONCEPT | played CINEMATIC
//   REACTION                  a reaction of the last case, in order:
//       give ITEM | take ITEM | activate CONCEPT | done CONCEPT |
//       set GAMESTATE VALUE | add GAMESTATE AMOUNT | or GAMESTATE BITS |
//       random GAMESTATE | say LINE | wait TENTHS | cinematic CINEMATIC |
//       close | end | idle CHARACTER ANIM
//   line ID SPEAKER TEXT [KEY=VALUE...]
//                             a line: SPEAKER is heroine, character or
//                             silent (the heroine's side without text), TEXT
//                             a string id of at most 23 characters; keys:
//                             scene, extra (ms), heroine_anim, heroine_face,
//                             heroine_frame, anim, face, frame (the
//                             character's); anims are the speaker's
//                             character's dialogue animations, faces
//                             expressions
//
// Every case needs at least one reaction, as the file format has no empty
// case.

#include "plugin/tables/GlobalListsFile.h"
#include "tools/tables/TableSources.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tables {

// Parse a dialogue source against the global lists it goes with; false with
// the first error when it is not valid.
bool ParseDialogSource(std::string_view source, const GlobalListsFile &globals,
                       std::vector<std::uint8_t> &bytes, SourceError &error);

} // namespace tables
