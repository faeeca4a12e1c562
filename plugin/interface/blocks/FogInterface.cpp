// "FogInterface": a tuning panel for scene authors. Five sliders set the
// linear fog of the render context every frame; "Save" stores the values in
// the level's data array "FogArray", one row per scene, from which the scene
// change reads them back.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/core/Globals.h"
#include "plugin/core/SceneLink.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/interface/InterfaceBehaviors.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/SliderObject.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/interface/TextButton.h"
#include "plugin/interface/blocks/Blocks.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKContext.h"
#include "engine/CKDataArray.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderContext.h"

#include <array>
#include <memory>
#include <string>
#include <tuple>

// Lets an author tune the fog through one shared g_FogPanel: the sliders copy their values into
// it, LoadFog and SaveFog exchange it with a data array, and ApplyFog sends it to the render
// context. The run function builds and loads the panel on activation, then on each run handles a
// waiting save, a change of scene and the fog itself, in that order. The values belong to the
// program and not to a block, so several blocks would share them. The widgets hold pointers into
// g_FogPanel, which must outlive them.
FogPanelState g_FogPanel;

namespace {

constexpr CKGUID kFogInterfaceGuid{0x1ca81cdc, 0x593e7158};
constexpr const char *kSmallGroup = "GroupSmall";
constexpr const char *kFogGroup = "GroupFog";
constexpr const char *kFogArray = "FogArray";
constexpr int kFogModeNone = 0;
constexpr int kFogModeLinear = 3;
constexpr int kSaveRequested = 1;
// Column 0 is the scene key. Columns 1 to 5 follow the order of kSliders, because LoadFog and
// SaveFog walk that table with a running column number.
constexpr std::array<const char *, 6> kColumns = {"Scene Number",  "Fog Start",       "Fog End",
                                                  "Fog Red Color", "Fog Green Color", "Fog Blue Color"};
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

struct SliderSpec {
    const char *name;
    const char *text;
    int y;
    int minimum, maximum, value;
    const char *toolTip;
    // A pointer to member, so that the loops over kSliders can reach the matching value as
    // g_FogPanel.*field.
    int FogPanelState::*field;
};
// The distances are in tenths: -300 to 300 becomes -30 to 30 world units, and 10 to 2000 becomes 1
// to 200. Swapping two entries here without swapping their columns would load and save values
// under the wrong heading.
constexpr SliderSpec kSliders[] = {
    {"FogStartSlider", "TextFogStart", 58, -300, 300, -150, "Adjust the start value of the fog",
     &FogPanelState::start},
    {"FogEndSlider", "TextFogEnd", 78, 10, 2000, 200, "Adjust the end value of the fog", &FogPanelState::end},
    {"FogRedSlider", "TextFogRed", 98, 0, 255, 0, "Adjust the red component of the fog color",
     &FogPanelState::red},
    {"FogGreenSlider", "TextFogGreen", 118, 0, 255, 0, "Adjust the green component of the fog color",
     &FogPanelState::green},
    {"FogBlueSlider", "TextFogBlue", 138, 0, 255, 0, "Adjust the blue component of the fog color",
     &FogPanelState::blue},
};

CKRenderContext *RenderContext() {
    return g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
}

// Looked up by name on each call, so no pointer is kept to an array that may be deleted in the
// meantime.
CKDataArray *FindFogArray() {
    return g_NemoContext
               ? CKCast<CKDataArray>(g_NemoContext->GetObjectByNameAndClass(kFogArray, CKCID_DATAARRAY),
                                     CKCID_DATAARRAY)
               : nullptr;
}

// The scene change reads six integer columns: anything else is not ours to fill.
bool HasFogLayout(const CKDataArray &fog) {
    // Further columns are accepted as long as the first six are integers.
    if (fog.GetColumnCount() < static_cast<int>(kColumns.size()))
        return false;
    for (int column = 0; column < static_cast<int>(kColumns.size()); ++column)
        if (fog.GetColumnType(column) != CKARRAYTYPE_INT)
            return false;
    return true;
}

int FindSceneRow(const CKDataArray &fog, int scene) {
    for (int row = 0; row < fog.GetRowCount(); ++row) {
        int value = 0;
        // The result of the read is tested because value starts at 0: an unreadable cell would
        // otherwise pass for scene 0. With duplicate rows the first one wins.
        if (fog.GetElementValue(row, 0, &value) && value == scene)
            return row;
    }
    return -1;
}

void SetFogMode(int mode) {
    if (CKRenderContext *render = RenderContext())
        render->SetFogMode(mode);
}

CObjectGroup *FogGroup() {
    return g_InterfaceManager.GetGroup(kFogGroup);
}

void LoadFog(int scene) {
    CKDataArray *fog = FindFogArray();
    const int row = fog && HasFogLayout(*fog) ? FindSceneRow(*fog, scene) : -1;
    // A missing array, a wrong layout and a scene without a row all end here. Only the mode is
    // switched off; the panel keeps the previous scene's numbers.
    if (row < 0) {
        SetFogMode(kFogModeNone);
        return;
    }
    SetFogMode(kFogModeLinear);
    CObjectGroup *group = FogGroup();
    // Column 0 holds the scene, so start comes from column 1, end from 2, and red, green and blue
    // from 3 to 5.
    int column = 1;
    for (const SliderSpec &spec : kSliders) {
        int value = 0;
        fog->GetElementValue(row, column++, &value);
        // Stored directly and not through the slider, so the fog is loaded even when the panel or
        // a widget is missing.
        g_FogPanel.*spec.field = value;
        if (auto *slider = group ? dynamic_cast<CSliderObject *>(group->GetObject(spec.name)) : nullptr)
            slider->SetValue(value);
        if (auto *text = group ? dynamic_cast<CTextStatic *>(group->GetObject(spec.text)) : nullptr)
            text->SetText(std::to_string(value));
    }
}

CKDataArray *CreateFogArray() {
    auto *fog = CKCast<CKDataArray>(g_NemoContext->CreateObject(CKCID_DATAARRAY, kFogArray), CKCID_DATAARRAY);
    if (!fog)
        return nullptr;
    // The index -1 appends, which keeps the columns in the order of kColumns.
    for (const char *column : kColumns)
        fog->InsertColumn(-1, CKARRAYTYPE_INT, column);
    fog->SetKeyColumn(0);
    // Makes the new array part of the level. With no current level it is still returned and
    // filled, but belongs to none.
    if (CKLevel *level = g_NemoContext->GetCurrentLevel())
        level->AddObject(fog);
    return fog;
}

void SaveFog(int scene) {
    if (!g_NemoContext)
        return;
    // LoadFog turns fog off for a scene without a row, so this is what switches it on when such a
    // scene is first saved.
    SetFogMode(kFogModeLinear);
    CKDataArray *fog = FindFogArray();
    if (!fog)
        fog = CreateFogArray();
    if (!fog)
        return;
    if (!HasFogLayout(*fog)) {
        Assert("FogInterface: the array '%s' does not hold six integer columns, the fog of scene %d is not "
               "saved",
               kFogArray, scene);
        return;
    }
    int row = FindSceneRow(*fog, scene);
    // A new row needs its scene number, or the next search would not find it. An existing row just
    // has its five values replaced.
    if (row < 0) {
        row = fog->AddRow();
        fog->SetElementValue(row, 0, scene);
    }
    int column = 1;
    for (const SliderSpec &spec : kSliders)
        fog->SetElementValue(row, column++, g_FogPanel.*spec.field);
}

void ApplyFog() {
    CKRenderContext *render = RenderContext();
    if (!render)
        return;
    // Tenths become world units: a slider at -150 gives a fog start of -15.0.
    render->SetFogStart(static_cast<float>(g_FogPanel.start) * 0.1f);
    render->SetFogEnd(static_cast<float>(g_FogPanel.end) * 0.1f);
    // Packed as 0xRRGGBB: red 255, green 128, blue 0 gives 0xFF0000 + 0x8000 = 0xFF8000. This
    // relies on components of 0 to 255; a blue of 256 would carry into green.
    const auto colour = (static_cast<CKDWORD>(g_FogPanel.red) << 16) +
                        (static_cast<CKDWORD>(g_FogPanel.green) << 8) + static_cast<CKDWORD>(g_FogPanel.blue);
    render->SetFogColor(colour);
}

// ---- The panel ----

void ToolTip(CInterfaceObject &widget, const char *text) {
    widget.AddBehavior(
        std::make_unique<CSetTextBehavior>(kEventHighlighted, g_InterfaceManager.GetToolTip(), text));
}

// Passes ownership to the group and returns a plain pointer for further setup, valid while the
// group keeps the widget. It is taken before the move, which leaves the unique_ptr empty.
template <class Widget> Widget *Add(CObjectGroup &group, std::unique_ptr<Widget> widget) {
    Widget *raw = widget.get();
    group.AddObject(std::move(widget), true);
    return raw;
}

CBaseButton *ToggleButton(CObjectGroup &group, const char *name, const char *picture, const char *toolTip) {
    auto button = std::make_unique<CBaseButton>(name);
    button->SetSprite(picture, false);
    // Both toggle buttons use this position, so opening and closing happen at the same spot on the
    // screen.
    button->SetPosition(205, 5);
    button->SetSize(32, 32);
    ToolTip(*button, toolTip);
    return Add(group, std::move(button));
}

// Text is the widget class to create. Returning its own type lets callers set what belongs to that
// class, such as m_StateColors on a CTextButton. The scaled flag picks which pair of position and
// size setters receives the numbers.
template <class Text>
Text *Label(CObjectGroup &group, const char *name, const char *text, int x, int y, int width, int height,
            unsigned lineHeight, bool scaled) {
    auto label = std::make_unique<Text>(name);
    label->SetFont(g_InterfaceManager.GetFont("Font"));
    label->SetText(text);
    label->SetLineHeight(lineHeight);
    label->SetHorizontalAlignment(kAlignLeft);
    if (scaled) {
        label->SetScaledPosition(x, y);
        label->SetScaledSize(width, height);
    } else {
        label->SetPosition(x, y);
        label->SetSize(width, height);
    }
    return Add(group, std::move(label));
}

// Makes the track, the number beside it and the slider. The number has to exist before the slider,
// whose value behaviour is given a pointer to it.
void Slider(CObjectGroup &group, const SliderSpec &spec) {
    auto track = std::make_unique<CStaticObject>(std::string(spec.name) + "Back");
    track->SetSprite("Menu_Principal_Bouton", false);
    track->SetPosition(233, spec.y);
    track->SetSize(122, 2);
    track->SetZOrder(-4);
    Add(group, std::move(track));

    auto *text = Label<CTextStatic>(group, spec.text, spec.field == &FogPanelState::start ? "-200" : "0", 370,
                                    spec.y - 1, 80, 20, 17, false);
    if (spec.field == &FogPanelState::end)
        text->SetText("200");

    auto slider = std::make_unique<CSliderObject>(spec.name);
    slider->SetSprite("Menu_InGame_BoutSlider_Roll", false);
    slider->SetPosition(233, spec.y);
    slider->SetSize(16, 16);
    // These ends match the track drawn above: it starts at 233 and is 122 wide, and 233 + 122 =
    // 355.
    slider->SetTrackRange(233, 355);
    slider->SetRange(spec.minimum, spec.maximum);
    slider->SetValue(spec.value);
    ToolTip(*slider, spec.toolTip);
    // The slider owns the behaviours added below and they refer back to it, so they get a plain
    // pointer without ownership.
    CSliderObject *raw = slider.get();
    slider->AddBehavior(std::make_unique<CSliderValueTextBehavior>(kEventValueChanged, text, raw));
    // A change goes straight into the panel's field, where ApplyFog picks it up without asking the
    // widgets.
    slider->AddBehavior(std::make_unique<CCopyIntBehavior>(kEventValueChanged, &(g_FogPanel.*spec.field),
                                                           raw->GetValuePtr()));
    Add(group, std::move(slider));
}

void BuildPanel() {
    // A second "In" would otherwise stack a second pair of groups of the same names.
    g_InterfaceManager.RemoveGroup(kSmallGroup);
    g_InterfaceManager.RemoveGroup(kFogGroup);
    g_InterfaceManager.AddGroup(std::make_unique<CObjectGroup>(kSmallGroup, 0), true);
    g_InterfaceManager.AddGroup(std::make_unique<CObjectGroup>(kFogGroup, 1), false);
    // Fetched only now, since AddGroup has taken the groups over. Both are used without a null
    // test, so both must have been added first.
    CObjectGroup &small = *g_InterfaceManager.GetGroup(kSmallGroup);
    CObjectGroup &fog = *FogGroup();

    CBaseButton *open = ToggleButton(small, "FogOpen", "Menu_InGame_BigDown_Roll", "Opens the fog interface");
    // The open button shows the fog group; the close button, itself a member of that group, hides
    // it again.
    open->AddBehavior(std::make_unique<CShowGroupBehavior>(kEventClicked, &fog, open));
    CBaseButton *close = ToggleButton(fog, "FogClose", "Menu_InGame_BigUp_Roll", "Closes the fog interface");
    close->AddBehavior(std::make_unique<CHideGroupBehavior>(kEventClicked, &fog, close));

    for (auto [name, text, y] : {std::tuple{"TextFogStartLabel", "Start Distance :", 45},
                                 std::tuple{"TextFogEndLabel", "End Distance :", 65}}) {
        auto *label = Label<CTextButton>(fog, name, text, 205, y, 120, 20, 14, true);
        label->m_StateColors.fill(kWhite);
    }
    for (auto [name, text, y, colour] :
         {std::tuple{"TextRed", "Red", 84, 0xFFFF0000u}, std::tuple{"TextGreen", "Green", 104, 0xFF00FF00u},
          std::tuple{"BlueText", "Blue", 124, 0xFF0000FFu}})
        Label<CTextStatic>(fog, name, text, 205, y, 45, 20, 14, true)->SetColor(colour);
    for (const SliderSpec &spec : kSliders)
        Slider(fog, spec);

    auto *save = Label<CTextButton>(fog, "Save Button", "Save", 370, 157, 45, 20, 17, true);
    save->m_StateColors = {0xFFFF0000u, 0xFFFFFFFFu, 0xCCFF0000u, 0xFFFF0000u};
    // The behaviour is given an address to copy from at the click, long after this function has
    // returned, so the constant must be static.
    static constexpr int kOne = kSaveRequested;
    // The click only raises a request. The run function does the saving, because it can hold it
    // back during a scene change.
    save->AddBehavior(std::make_unique<CCopyIntBehavior>(kEventClicked, &g_FogPanel.saveRequest, &kOne));
    ToolTip(*save, "Apply the fog changes for this scene");
}

} // namespace

int FogInterfaceBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateFogInterfaceProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorFogInterfaceDecl() {
    return MorvaneBlockDeclaration("FogInterface", "Shows the fog interface", kFogInterfaceGuid,
                                   "Morvane/Interface", CKCID_BEOBJECT, CreateFogInterfaceProto);
}

CKERROR CreateFogInterfaceProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("FogInterface");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(FogInterfaceBehavior);
    *prototype = proto;
    return CK_OK;
}

int FogInterfaceBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Done once for the program and not once per block. It has to come before LoadFog, which would
    // otherwise look for scene 0.
    if (!g_FogPanel.started) {
        g_FogPanel.started = true;
        g_FogPanel.scene = g_SceneNumber;
    }
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        behavior->ActivateOutput(0);
        // Built before loading, because LoadFog puts the values into the new widgets.
        BuildPanel();
        LoadFog(g_FogPanel.scene);
    }
    // During a scene change the scene number is already the next scene's while
    // the values are still this one's: the save waits for the change to end.
    const bool changing = GetSceneLink().IsChangingScene();
    // Saving comes before the scene switch below. If "Save" is clicked in scene 4 on the way to
    // scene 5, the request waits; after the change, row 4 gets the values and then row 5 is
    // loaded. The other way round, scene 4's edits would be overwritten before they were stored.
    if (g_FogPanel.saveRequest && !changing) {
        SaveFog(g_FogPanel.scene);
        g_FogPanel.saveRequest = 0;
    }
    if (g_SceneNumber != g_FogPanel.scene && !changing) {
        g_FogPanel.scene = g_SceneNumber;
        LoadFog(g_FogPanel.scene);
    }
    // Sent on each run, whether or not the panel is open, so a slider move shows without saving.
    ApplyFog();
    return CKBR_ACTIVATENEXTFRAME;
}
