/*
 * Checks how a widget group orders, draws, feeds, moves and destroys its members, and how the
 * interface manager orders the groups themselves. Widgets and behaviors append what happens to
 * them to one journal of strings, so a test compares the exact sequence of calls and not just the
 * end state. Drawing runs from the lowest Z-order to the highest and input runs the other way, so
 * the member drawn last is asked first. Reported messages are read back through m_Capture, and
 * ownership is checked with flags that turn true when a widget is destroyed.
 */
#include "plugin/interface/ObjectGroup.h"

#include "plugin/interface/InterfaceManager.h"

#include "TestWidgets.h"
#include "WidgetFixture.h"

#include <cstdio>

namespace testing_support {
namespace {

using Journal = std::vector<std::string>;

class ObjectGroupTest : public WidgetTest {
protected:
    // A 100 x 100 widget at (0, 0) with the Z-order, added visible.
    JournalWidget *Add(CObjectGroup &group, const std::string &name, int z, bool *destroyed = nullptr) {
        auto widget = std::make_unique<JournalWidget>(name, m_Journal, destroyed);
        // The Z-order is set before the widget joins the group, so AddObject can already choose
        // its place by it.
        widget->SetZOrder(z);
        widget->SetSize(100, 100);
        // Taken before the move empties the unique_ptr; it stays usable only while the group keeps
        // the widget.
        JournalWidget *raw = widget.get();
        group.AddObject(std::move(widget), true);
        return raw;
    }
    // Names by index, which is also the drawing order; input visits the same list from its end.
    static std::vector<std::string> Order(const CObjectGroup &group) {
        std::vector<std::string> names;
        for (int i = 0; i < group.GetObjectCount(); ++i)
            names.push_back(group.GetObjectAt(i)->GetName());
        return names;
    }
    // Gives an input that nobody has consumed yet. ProcessInput marks the one it is handed, so a
    // second pass needs a new one.
    CInterfaceInput Pointer(int x, int y) {
        CInterfaceInput input;
        input.m_X = x;
        input.m_Y = y;
        input.m_Valid = true;
        return input;
    }

    Journal m_Journal;
    // Declared after the journal and therefore destroyed before it, so the journal outlives the
    // members that write to it.
    CObjectGroup m_Group{"Menu", 1};
};

TEST_F(ObjectGroupTest, StartsInactiveEnabledAndPausable) {
    EXPECT_EQ(m_Group.GetName(), "Menu");
    EXPECT_EQ(m_Group.GetLayer(), 1);
    EXPECT_FALSE(m_Group.IsActive());
    EXPECT_TRUE(m_Group.IsEnabled());
    EXPECT_TRUE(m_Group.IsPausable());
    EXPECT_EQ(m_Group.GetObjectCount(), 0);
}

TEST_F(ObjectGroupTest, MembersOfEqualOrderGoAfterThoseAlreadyThere) {
    Add(m_Group, "zero-a", 0);
    Add(m_Group, "minus", -10);
    Add(m_Group, "five", 5);
    Add(m_Group, "zero-b", 0);
    EXPECT_EQ(Order(m_Group), (std::vector<std::string>{"minus", "zero-a", "zero-b", "five"}));

    // A new group is inactive, and on layer 1 that means neither drawing nor input, so it must be
    // activated before either is tested.
    m_Group.SetActive(true);
    m_Group.Draw();
    EXPECT_EQ(m_Journal, (Journal{"minus:predraw", "minus:draw", "zero-a:predraw", "zero-a:draw",
                                  "zero-b:predraw", "zero-b:draw", "five:predraw", "five:draw"}));
    m_Journal.clear();
    CInterfaceInput input = Pointer(50, 50);
    m_Group.ProcessInput(&input);
    // All four widgets cover (50, 50). The topmost consumes the input, and the others are still
    // called but treat the pointer as outside them.
    EXPECT_EQ(m_Journal,
              (Journal{"five:input", "zero-b:input-outside", "zero-a:input-outside", "minus:input-outside"}));
    EXPECT_TRUE(input.m_Consumed);
}

// A sort that is not stable can still look stable with a handful of elements, so this uses 40.
// Even numbers get order 0 and odd ones -1, which must give w1, w3 ... w39 and then w0, w2 ...
// w38.
TEST_F(ObjectGroupTest, EqualOrdersKeepTheirArrivalOrderInLargeGroupsToo) {
    const auto name = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "w%d", i);
        return std::string(text);
    };
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i)
        Add(m_Group, name(i), i % 2 == 0 ? 0 : -1);
    for (int i = 1; i < 40; i += 2)
        expected.push_back(name(i));
    for (int i = 0; i < 40; i += 2)
        expected.push_back(name(i));
    EXPECT_EQ(Order(m_Group), expected);
}

// Input and actions must interleave: a member's queued action runs before the next member is
// asked, not after the whole pass. An action can therefore change what the members below it find.
TEST_F(ObjectGroupTest, AMembersActionsRunBeforeTheNextMemberSeesTheInput) {
    JournalWidget *low = Add(m_Group, "low", 0);
    JournalWidget *high = Add(m_Group, "high", 1);
    high->SetPosition(200, 0); // not under the pointer
    low->AddBehavior(std::make_unique<JournalBehavior>(kEventClicked, m_Journal, "low-action"));
    high->AddBehavior(std::make_unique<JournalBehavior>(kEventClicked, m_Journal, "high-action"));
    m_Group.SetActive(true);
    CInterfaceInput input = Pointer(50, 50);
    m_Group.ProcessInput(&input);
    EXPECT_EQ(m_Journal, (Journal{"high:input-outside", "low:input", "low-action"}));
    m_Journal.clear();
    // A pointer over both: the upper one takes it, and its action runs before
    // the lower one is asked.
    high->SetPosition(0, 0);
    // The first pass consumed the old input; reusing it would make the upper widget see the
    // pointer as outside.
    input = Pointer(50, 50);
    m_Group.ProcessInput(&input);
    EXPECT_EQ(m_Journal, (Journal{"high:input", "high-action", "low:input-outside"}));
}

// Drawing depends on the active flag alone, while input also needs the group enabled. Layer 7
// differs in that it gets input even when inactive, as long as it is enabled; the inactive layer 3
// row shows that this does not hold for just any higher layer.
TEST_F(ObjectGroupTest, WhoGetsInputAndWhoIsDrawn) {
    struct Case {
        int layer;
        bool active, enabled;
        bool input, drawn;
    } const cases[] = {
        {1, true, true, true, true},    {1, false, true, false, false}, {1, true, false, false, true},
        {7, false, true, true, false},  {7, true, true, true, true},    {7, false, false, false, false},
        {3, false, true, false, false},
    };
    for (const Case &c : cases) {
        CObjectGroup group("Group", c.layer);
        Add(group, "w", 0);
        // SetActive(true) also enables the group, so SetEnabled has to come second or the active
        // but disabled row would be tested as enabled.
        group.SetActive(c.active);
        group.SetEnabled(c.enabled);
        // Drops the entries of the previous row, so that only this group's input and drawing are
        // compared.
        m_Journal.clear();
        CInterfaceInput input = Pointer(10, 10);
        group.ProcessInput(&input);
        group.Draw();
        Journal expected;
        if (c.input)
            expected.push_back("w:input");
        if (c.drawn) {
            expected.push_back("w:predraw");
            expected.push_back("w:draw");
        }
        EXPECT_EQ(m_Journal, expected)
            << "layer " << c.layer << " active " << c.active << " enabled " << c.enabled;
    }
}

TEST_F(ObjectGroupTest, ActivatingEnablesAndDeactivatingTakesTheHighlightsOff) {
    JournalWidget *lit = Add(m_Group, "lit", 0);
    JournalWidget *pressed = Add(m_Group, "pressed", 0);
    JournalWidget *disabled = Add(m_Group, "disabled", 0);
    m_Group.AddObject(std::make_unique<PictureWidget>("picture"), true); // no button-state part
    m_Group.SetActive(true);
    // The states are written straight into the widgets after activation, so what is read below is
    // the effect of deactivation alone.
    lit->m_State = kButtonHighlighted;
    pressed->m_State = kButtonPressed;
    disabled->m_State = kButtonDisabled;
    m_Group.SetActive(false);
    EXPECT_EQ(lit->GetState(), kButtonNormal);
    EXPECT_EQ(pressed->GetState(), kButtonNormal);
    // Only highlighted and pressed fall back to normal. A disabled button must stay disabled, or
    // closing and reopening a menu would make it usable.
    EXPECT_EQ(disabled->GetState(), kButtonDisabled);

    m_Group.SetEnabled(false);
    EXPECT_FALSE(m_Group.IsEnabled());
    m_Group.SetActive(true);
    EXPECT_TRUE(m_Group.IsEnabled());
    m_Group.SetPausable(false);
    EXPECT_FALSE(m_Group.IsPausable());
}

TEST_F(ObjectGroupTest, LookupAndRemovalByName) {
    bool removed = false, kept = false;
    Add(m_Group, "Back", 2, &removed);
    Add(m_Group, "Next", 0, &kept);
    EXPECT_EQ(m_Group.GetObject("Next")->GetZOrder(), 0);
    // Lookup is case-sensitive, and a name that is not found gives null without a report being
    // needed.
    EXPECT_EQ(m_Group.GetObject("next"), nullptr);
    EXPECT_EQ(m_Group.GetObject("Missing"), nullptr);
    // Removing an unknown name leaves the group as it was.
    m_Group.RemoveObject("Missing");
    EXPECT_EQ(m_Group.GetObjectCount(), 2);
    m_Group.RemoveObject("Back");
    EXPECT_TRUE(removed);
    EXPECT_EQ(Order(m_Group), (std::vector<std::string>{"Next"}));
    EXPECT_FALSE(kept);
}

TEST_F(ObjectGroupTest, ADuplicateNameIsReportedAndBothAreKeptTheFirstInOrderFoundFirst) {
    Add(m_Group, "Twin", 5);
    JournalWidget *lower = Add(m_Group, "Twin", -5);
    EXPECT_EQ(m_Capture.Take(),
              "Assert: CInterfaceManager::AddObject : Object named Twin already present!\n");
    EXPECT_EQ(m_Group.GetObjectCount(), 2);
    // The second Twin has order -5 and so stands before the first one at 5. Lookup walks the list
    // from its start and finds the one added later.
    EXPECT_EQ(m_Group.GetObject("Twin"), lower);
    // Removal takes the same first match as lookup and only that one, so the Twin of order 5
    // remains.
    m_Group.RemoveObject("Twin");
    ASSERT_EQ(m_Group.GetObjectCount(), 1);
    EXPECT_EQ(m_Group.GetObject("Twin")->GetZOrder(), 5);
}

TEST_F(ObjectGroupTest, ANullWidgetIsReportedAndAddedVisibilityIsApplied) {
    m_Group.AddObject(nullptr, true);
    EXPECT_EQ(m_Capture.Take(), "Assert: CObjectGroup::AddObject : in_Object is NULL!\n");
    EXPECT_EQ(m_Group.GetObjectCount(), 0);
    auto widget = std::make_unique<JournalWidget>("Hidden", m_Journal);
    CInterfaceObject *raw = widget.get();
    m_Group.AddObject(std::move(widget), false);
    EXPECT_FALSE(raw->IsVisible());
}

TEST_F(ObjectGroupTest, MoveAndAlphaApplyToEveryMember) {
    JournalWidget *a = Add(m_Group, "a", 0);
    JournalWidget *b = Add(m_Group, "b", 1);
    a->SetPosition(-5, 40);
    b->SetPosition(300, 7);
    // Move adds to each position rather than setting it: -5 + 10 gives 5 and 300 + 10 gives 310,
    // with y untouched.
    m_Group.Move(10, 0);
    EXPECT_EQ(a->GetPosition().x, 5);
    EXPECT_EQ(a->GetPosition().y, 40);
    EXPECT_EQ(b->GetPosition().x, 310);
    EXPECT_EQ(b->GetPosition().y, 7);
    m_Group.SetAlpha(0.5f);
    // The alpha byte is the top one of the color: 0.5 * 255 is 127.5, cut down to 127, which is
    // 0x7F. GetAlpha still returns exactly 0.5, not 127 / 255.
    EXPECT_EQ(a->GetColor() >> 24, 0x7Fu);
    EXPECT_EQ(b->GetAlpha(), 0.5f);
}

TEST_F(ObjectGroupTest, TheGroupDestroysItsMembers) {
    // Declared outside the block so that they outlive the group, whose end sets them.
    bool first = false, second = false;
    {
        CObjectGroup group("Panel", 2);
        Add(group, "first", 0, &first);
        Add(group, "second", 1, &second);
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

// The whole list is compared, so the global manager must hold no groups when the test starts. B
// and C share layer 2 and keep their order of arrival, while D on layer 0 moves to the front
// although it came last.
TEST_F(ObjectGroupTest, TheManagerKeepsGroupsInLayerOrderAndRefusesANullGroup) {
    const std::pair<const char *, int> groups[] = {{"B", 2}, {"A", 1}, {"C", 2}, {"D", 0}};
    for (const auto &[name, layer] : groups)
        g_InterfaceManager.AddGroup(std::make_unique<CObjectGroup>(name, layer), true);
    g_InterfaceManager.AddGroup(nullptr, true);
    EXPECT_EQ(m_Capture.Take(), "Assert: CInterfaceManager::AddGroup : in_Group is NULL!\n");
    std::vector<std::string> order;
    for (int i = 0; i < g_InterfaceManager.GetGroupCount(); ++i)
        order.push_back(g_InterfaceManager.GetGroupAt(i)->GetName());
    // A group goes after the groups of its layer already present.
    EXPECT_EQ(order, (std::vector<std::string>{"D", "A", "B", "C"}));
}

// GroupIsLess takes the owning pointers themselves, as a sort over the manager's list would pass
// them. A group is not less than itself, and a null on either side gives a report and false.
TEST_F(ObjectGroupTest, TheLayerOrderReportsANullGroupAndCallsItNotLess) {
    const std::unique_ptr<CObjectGroup> none;
    const auto low = std::make_unique<CObjectGroup>("Low", 1);
    const auto high = std::make_unique<CObjectGroup>("High", 2);
    constexpr const char *kReport = "Assert: CInterfaceManager::GroupIsLess : Invalid parameters!\n";
    struct Case {
        // References, because a unique_ptr cannot be copied into the table; the three pointers
        // above must outlive it.
        const std::unique_ptr<CObjectGroup> &a, &b;
        bool less;
        const char *report;
    } const cases[] = {{low, high, true, ""},       {high, low, false, ""},
                       {low, low, false, ""},       {none, low, false, kReport},
                       {low, none, false, kReport}, {none, none, false, kReport}};
    for (const Case &c : cases) {
        const std::string label =
            std::string(c.a ? c.a->GetName() : "null") + " < " + (c.b ? c.b->GetName() : "null");
        EXPECT_EQ(CInterfaceManager::GroupIsLess(c.a, c.b), c.less) << label;
        // Take also empties the capture, so each row is compared with its own report, and the
        // empty strings prove that valid pairs report nothing.
        EXPECT_EQ(m_Capture.Take(), c.report) << label;
    }
}

} // namespace
} // namespace testing_support
