// The window stack on its own: which windows are in front, which one has the
// keyboard and which ones a modal window blocks after a run of changes, and
// what a change asks of the screen and the windows.
#include <gtest/gtest.h>

#include <display/detail/WindowStack.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

using platform::detail::ScreenWindowSpec;
using platform::detail::WindowStack;
using Effect = WindowStack::Effect;

namespace {

// The windows a case may use. 'P' is a popup of 'A'; 'Q' one of 'M'.
enum : int32 { A = 1, B, M, S, F, P, Q };

// Gives each id the same spec every time, so a table row needs only letters. A and B keep the
// defaults, and the others differ from them in what their case sets.
ScreenWindowSpec SpecOf(int32 id)
{
	ScreenWindowSpec spec;
	// Each frame is 100 units square and 10 further down and right than the one before: A starts
	// at (10, 10), B at (20, 20), M at (30, 30). They overlap, so the order decides which one a
	// point hits.
	spec.frame = BRect(10.0f * id, 10.0f * id, 10.0f * id + 99, 10.0f * id + 99);
	switch (id) {
		case M:
			spec.feel = B_MODAL_APP_WINDOW_FEEL;
			break;
		case S:
			spec.feel = B_MODAL_SUBSET_WINDOW_FEEL;
			break;
		case F:
			spec.flags = B_AVOID_FOCUS;
			break;
		case P:
		case Q:
			spec.popup = true;
			// P and Q differ only in their owner, which is what decides whether a modal M blocks
			// them.
			spec.owner = id == P ? A : M;
			spec.flags = B_AVOID_FOCUS;
			break;
		default:
			break;
	}
	return spec;
}

// One change to the stack, written as data so that a case is a list of steps. Only kBelong uses
// the second window; for the rest it stays -1.
struct Step {
	enum Kind { kShow, kHide, kActivate, kPress, kDesktop, kRemove, kBelong };
	Kind kind;
	int32 window;
	int32 other = -1;
};

Step Show(int32 id) { return {Step::kShow, id}; }
Step Hide(int32 id) { return {Step::kHide, id}; }
Step Activate(int32 id) { return {Step::kActivate, id}; }
Step Press(int32 id) { return {Step::kPress, id}; }
Step Desktop(int32 id) { return {Step::kDesktop, id}; }
Step Remove(int32 id) { return {Step::kRemove, id}; }
// The window belongs to owner (a panel to its window, an alert to its caller).
Step Belong(int32 id, int32 owner) { return {Step::kBelong, id, owner}; }

// Turns a step into the matching call and passes on the effects that call returns. Setting an
// owner has no effects to report, so it gives an empty list; its result shows only when the window
// is shown later.
WindowStack::Effects Run(WindowStack& stack, const Step& step)
{
	switch (step.kind) {
		case Step::kShow: return stack.Show(step.window, true);
		case Step::kHide: return stack.Show(step.window, false);
		case Step::kActivate: return stack.Activate(step.window);
		case Step::kPress: return stack.Press(step.window);
		case Step::kDesktop: return stack.DesktopFocused(step.window);
		case Step::kRemove: return stack.Remove(step.window);
		case Step::kBelong: stack.SetTransientFor(step.window, step.other); return {};
	}
	return {};
}

// Every window of a case is made first, in this order, hidden.
WindowStack::Effects Build(WindowStack& stack, const std::vector<int32>& windows,
	const std::vector<Step>& steps)
{
	// Adding is kept apart from showing: a window that no step shows is still in the stack, as the
	// never-shown modal case needs.
	for (int32 id : windows)
		stack.Add(id, SpecOf(id));
	// Overwritten by each step, so only the effects of the last one come back, and the earlier
	// steps just set the scene. With no steps the list is empty.
	WindowStack::Effects last;
	for (const Step& step : steps)
		last = Run(stack, step);
	return last;
}

// Order() also lists hidden windows, so they are dropped here while the order of the rest is kept.
std::vector<int32> ShownFrontFirst(const WindowStack& stack)
{
	std::vector<int32> shown;
	for (int32 id : stack.Order()) {
		if (stack.IsVisible(id))
			shown.push_back(id);
	}
	return shown;
}

std::set<int32> Blocked(const WindowStack& stack, const std::vector<int32>& windows)
{
	std::set<int32> blocked;
	for (int32 id : windows) {
		// A removed window has no spec any more. It is skipped before IsBlocked() is asked, so a
		// case can list a window that its own steps remove.
		if (stack.Spec(id) != nullptr && stack.IsBlocked(id))
			blocked.insert(id);
	}
	return blocked;
}

// The expected state once all steps have run. The name becomes part of the test's name, so it must
// be unique and hold only letters, digits and underscores. An active window of -1 means that none
// has the keyboard.
struct StackCase {
	const char* name;
	std::vector<int32> windows;
	std::vector<Step> steps;
	std::vector<int32> front;   // the shown windows, front-most first
	int32 active;
	std::set<int32> blocked;
};

// Steps that must be refused are part of a run. In the app-modal case, showing A, B and M gives M,
// B, A; Activate(A) and Press(B) then leave that order and M's keyboard as they were.
const StackCase kStackCases[] = {
	{"the_window_shown_last_is_in_front_and_active", {A, B}, {Show(A), Show(B)},
		{B, A}, B, {}},
	{"a_press_brings_the_back_window_forward", {A, B}, {Show(A), Show(B), Press(A)},
		{A, B}, A, {}},
	{"the_program_activates_a_back_window", {A, B}, {Show(A), Show(B), Activate(A)},
		{A, B}, A, {}},
	{"an_app_modal_window_blocks_the_others_and_keeps_the_keyboard", {A, B, M},
		{Show(A), Show(B), Show(M), Activate(A), Press(B)}, {M, B, A}, M, {A, B}},
	{"a_window_shown_after_a_modal_one_stays_below_it", {A, M},
		{Show(M), Show(A)}, {M, A}, M, {A}},
	// Nothing puts a window in a subset, so a subset-modal window blocks
	// every other window as an app-modal one does.
	{"a_subset_modal_window_blocks_every_other_window", {A, B, S},
		{Show(A), Show(B), Show(S), Activate(B)}, {S, B, A}, S, {A, B}},
	{"the_desktop_focusing_a_blocked_window_leaves_the_keyboard_with_the_modal_one", {A, M},
		{Show(A), Show(M), Desktop(A)}, {M, A}, M, {A}},
	{"a_modal_window_never_shown_blocks_nothing", {A, M}, {Show(A)}, {A}, A, {}},
	{"a_hidden_modal_window_blocks_nothing_and_gives_the_keyboard_back", {A, B, M},
		{Show(A), Show(B), Show(M), Hide(M)}, {B, A}, B, {}},
	{"a_modal_window_shown_again_blocks_again", {A, M},
		{Show(A), Show(M), Hide(M), Activate(A), Show(M)}, {M, A}, M, {A}},
	{"closing_the_active_window_hands_the_keyboard_to_the_front_most_left", {A, B},
		{Show(A), Show(B), Remove(B)}, {A}, A, {}},
	{"closing_the_active_modal_window_frees_the_others", {A, M},
		{Show(A), Show(M), Remove(M)}, {A}, A, {}},
	{"closing_a_back_window_leaves_the_active_one", {A, B},
		{Show(A), Show(B), Remove(A)}, {B}, B, {}},
	{"closing_the_last_window_leaves_no_active_window", {A}, {Show(A), Remove(A)},
		{}, -1, {}},
	{"hiding_the_active_window_hands_the_keyboard_on", {A, B},
		{Show(A), Show(B), Hide(B)}, {A}, A, {}},
	{"a_window_that_avoids_focus_comes_forward_without_the_keyboard", {A, F},
		{Show(A), Show(F)}, {F, A}, A, {}},
	{"the_keyboard_does_not_go_to_a_window_that_avoids_it", {A, F},
		{Show(F), Show(A), Remove(A)}, {F}, -1, {}},
	{"a_popup_is_above_everything_and_the_modal_windows_own_is_not_blocked",
		{A, M, Q}, {Show(A), Show(M), Show(Q)}, {Q, M, A}, M, {A}},
	{"a_popup_does_not_take_the_keyboard_from_its_window", {A, B, P},
		{Show(A), Show(B), Activate(A), Show(P), Press(P)}, {P, A, B}, A, {}},
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// StackCase. Failures then show the name of the case in place of its raw bytes.
void PrintTo(const StackCase& c, std::ostream* os)
{
	*os << c.name;
}

class WindowStackCases : public testing::TestWithParam<StackCase> {};

}  // namespace

TEST_P(WindowStackCases, FrontActiveAndBlocked)
{
	const StackCase& c = GetParam();
	WindowStack stack;
	// The returned effects are ignored here; WindowStackEffects checks them, while this test looks
	// only at the state that is left.
	Build(stack, c.windows, c.steps);
	EXPECT_EQ(ShownFrontFirst(stack), c.front);
	EXPECT_EQ(stack.Active(), c.active);
	EXPECT_EQ(Blocked(stack, c.windows), c.blocked);
}

// Names each test after its case instead of its index, so a case can be picked by name and adding
// a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Stack, WindowStackCases, testing::ValuesIn(kStackCases),
	[](const testing::TestParamInfo<StackCase>& info) { return std::string(info.param.name); });

namespace {

// What the last step of a run asks of the screen and the windows, in order.
struct EffectCase {
	const char* name;
	std::vector<int32> windows;
	std::vector<Step> steps;
	// Order counts: the window that loses the activation is told before the one that gains it.
	WindowStack::Effects effects;
};

// The effects listed belong to the last step alone. In the first case Show(A) has its own effects,
// but only those of Show(B) are compared: raise B, tell A, tell B, then ask for the keyboard.
const EffectCase kEffectCases[] = {
	{"showing_a_window_raises_it_moves_the_activation_and_gives_it_the_keyboard", {A, B},
		{Show(A), Show(B)},
		{{Effect::kRaise, B}, {Effect::kDeactivated, A}, {Effect::kActivated, B},
			{Effect::kFocus, B}}},
	{"a_modal_window_is_made_transient_for_the_window_below_it", {A, M},
		{Show(A), Show(M)},
		{{Effect::kRaise, M}, {Effect::kDeactivated, A}, {Effect::kActivated, M},
			{Effect::kFocus, M}, {Effect::kModalFor, M, A}}},
	// A panel of A still in front when A's alert comes up is not its owner.
	{"a_modal_window_is_made_transient_for_the_window_it_belongs_to", {A, B, M},
		{Show(A), Show(B), Belong(M, A), Show(M)},
		{{Effect::kRaise, M}, {Effect::kDeactivated, B}, {Effect::kActivated, M},
			{Effect::kFocus, M}, {Effect::kModalFor, M, A}}},
	{"a_modal_window_whose_owner_is_hidden_is_transient_for_the_window_below_it", {A, B, M},
		{Show(B), Belong(M, A), Show(M)},
		{{Effect::kRaise, M}, {Effect::kDeactivated, B}, {Effect::kActivated, M},
			{Effect::kFocus, M}, {Effect::kModalFor, M, B}}},
	// Asking the desktop again for what it just did would answer its focus
	// change with one of our own, for ever.
	{"the_desktop_giving_the_keyboard_is_not_asked_again", {A, B},
		{Show(A), Show(B), Desktop(A)},
		{{Effect::kRaise, A}, {Effect::kDeactivated, B}, {Effect::kActivated, A}}},
	{"the_desktop_focusing_a_blocked_window_gets_the_keyboard_back_to_the_modal_one", {A, M},
		{Show(A), Show(M), Desktop(A)}, {{Effect::kFocus, M}}},
	{"a_window_that_goes_away_is_not_told_it_lost_the_activation", {A, B},
		{Show(A), Show(B), Remove(B)},
		{{Effect::kActivated, A}, {Effect::kFocus, A}}},
	{"the_last_window_hidden_is_told_it_lost_the_activation", {A},
		{Show(A), Hide(A)}, {{Effect::kDeactivated, A}}},
	{"showing_a_shown_window_changes_nothing", {A}, {Show(A), Show(A)}, {}},
	{"a_window_that_avoids_focus_hands_the_keyboard_back", {A, F},
		{Show(A), Show(F)}, {{Effect::kRaise, F}, {Effect::kFocus, A}}},
};

void PrintTo(const EffectCase& c, std::ostream* os)
{
	*os << c.name;
}

class WindowStackEffects : public testing::TestWithParam<EffectCase> {};

// Turns effects into one line of text, so that two lists can be compared at once and a failure
// shows both in full. The first case below gives "raise 2; deactivated 1; activated 2; focus 2; ".
std::string Describe(const WindowStack::Effects& effects)
{
	// Indexed by the effect's kind, so the names must follow the order of the kinds, and a new
	// kind needs a name here too.
	static const char* const kNames[] = {"raise", "activated", "deactivated", "focus", "modal-for"};
	std::string text;
	for (const Effect& effect : effects) {
		text += std::string(kNames[effect.kind]) + " " + std::to_string(effect.window);
		// The second window is written for this kind only, as in "modal-for 3 1" for M over A. For
		// other kinds it plays no part in the comparison.
		if (effect.kind == Effect::kModalFor)
			text += " " + std::to_string(effect.other);
		text += "; ";
	}
	return text;
}

}  // namespace

TEST_P(WindowStackEffects, InOrder)
{
	const EffectCase& c = GetParam();
	WindowStack stack;
	// Both sides go through Describe(), so a missing, extra or misplaced effect makes the texts
	// differ.
	EXPECT_EQ(Describe(Build(stack, c.windows, c.steps)), Describe(c.effects));
}

INSTANTIATE_TEST_SUITE_P(Stack, WindowStackEffects, testing::ValuesIn(kEffectCases),
	[](const testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.name); });

TEST(WindowStack, FindsTheFrontMostShownWindowAtAPoint)
{
	WindowStack stack;
	Build(stack, {A, B}, {Show(A), Show(B)});
	// A spans (10, 10)-(109, 109), B (20, 20)-(119, 119); edges are inclusive.
	EXPECT_EQ(stack.WindowAt(BPoint(15, 15)), A);
	// The point lies in both frames, so the one in front, B, must win.
	EXPECT_EQ(stack.WindowAt(BPoint(50, 50)), B);
	EXPECT_EQ(stack.WindowAt(BPoint(119, 119)), B);
	// One past B's inclusive corner and outside A as well; -1 means no window is there.
	EXPECT_EQ(stack.WindowAt(BPoint(120, 120)), -1);
	// Hiding B changes no frame, but the point that B took above must now fall through to A.
	stack.Show(B, false);
	EXPECT_EQ(stack.WindowAt(BPoint(50, 50)), A);
}
