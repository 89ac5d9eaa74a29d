/*
 * Keeps the windows, their front-to-back order and the active one, and turns each change into a
 * list of effects for the caller to carry out. The public changes check the window first; most
 * then go through Raise, which reorders fOrder, and MakeActive, which moves fActive or diverts to
 * a blocking modal window. fEntries and fOrder must hold the same ids, so Add and Remove touch
 * both. By the time the caller gets the effects, fOrder and fActive have already changed.
 */
#include "detail/WindowStack.h"

#include <algorithm>

namespace platform::detail {

WindowStack::Entry* WindowStack::Find(int32 id)
{
	auto it = fEntries.find(id);
	return it == fEntries.end() ? nullptr : &it->second;
}

const WindowStack::Entry* WindowStack::Find(int32 id) const
{
	auto it = fEntries.find(id);
	return it == fEntries.end() ? nullptr : &it->second;
}

const ScreenWindowSpec* WindowStack::Spec(int32 id) const
{
	// The pointer leads into the map's own entry: it survives changes to other windows but dies
	// when this id is removed.
	const Entry* entry = Find(id);
	return entry != nullptr ? &entry->spec : nullptr;
}

bool WindowStack::IsVisible(int32 id) const
{
	const Entry* entry = Find(id);
	return entry != nullptr && entry->visible;
}

void WindowStack::SetFrame(int32 id, BRect frame)
{
	if (Entry* entry = Find(id))
		entry->spec.frame = frame;
}

void WindowStack::SetTitle(int32 id, const std::string& title)
{
	if (Entry* entry = Find(id))
		entry->spec.title = title;
}

void WindowStack::SetFlags(int32 id, uint32 flags)
{
	// Setting B_AVOID_FOCUS does not take the keyboard from a window that is active already;
	// TakesKeyboard reads the flag at the next decision.
	if (Entry* entry = Find(id))
		entry->spec.flags = flags;
}

void WindowStack::SetTransientFor(int32 id, int32 parent)
{
	if (Entry* entry = Find(id))
		entry->spec.transientFor = parent;
}

bool WindowStack::TakesKeyboard(const Entry& entry) const
{
	return !entry.spec.popup && !(entry.spec.flags & B_AVOID_FOCUS);
}

// ---- changes ---------------------------------------------------------------

void WindowStack::Add(int32 id, const ScreenWindowSpec& spec)
{
	// The id must be new, as a known one would be listed twice in fOrder. Popups and modal windows
	// start at the back too, until the next Raise sorts them into their group.
	fEntries[id] = Entry{spec, false};
	fOrder.push_back(id);
}

WindowStack::Effects WindowStack::Remove(int32 id)
{
	Effects effects;
	// The entry goes first, so that the searches below cannot choose this window and no
	// kDeactivated is addressed to it.
	if (fEntries.erase(id) == 0)
		return effects;
	fOrder.erase(std::remove(fOrder.begin(), fOrder.end(), id), fOrder.end());
	// Without a window manager the keyboard of a window that goes away goes
	// nowhere; it is handed on explicitly.
	if (fActive == id)
		ReplaceActive(effects);
	else
		FocusActive(effects);
	return effects;
}

WindowStack::Effects WindowStack::Show(int32 id, bool show)
{
	Effects effects;
	Entry* entry = Find(id);
	if (entry == nullptr || entry->visible == show)
		return effects;
	// Set before anything is raised or activated, because TopModal and ActivateFrontmost count
	// shown windows only.
	entry->visible = show;
	if (show) {
		Raise(id, effects);
		// A window that must not take the keyboard may still have got it
		// from the desktop on showing; it goes back.
		if (TakesKeyboard(*entry))
			MakeActive(id, false, effects);
		else
			FocusActive(effects);
	} else if (fActive == id) {
		ReplaceActive(effects);
	} else {
		FocusActive(effects);
	}
	return effects;
}

WindowStack::Effects WindowStack::Activate(int32 id)
{
	Effects effects;
	const Entry* entry = Find(id);
	// B_AVOID_FOCUS is not tested here: it keeps a window from taking the keyboard on showing, not
	// from being activated on request.
	if (entry == nullptr || !entry->visible || entry->spec.popup)
		return effects;
	if (!IsBlocked(id))
		Raise(id, effects);
	MakeActive(id, false, effects);
	return effects;
}

WindowStack::Effects WindowStack::Press(int32 id)
{
	Effects effects;
	const Entry* entry = Find(id);
	// A press in an open menu leaves its window where it is.
	if (entry == nullptr || entry->spec.popup)
		return effects;
	// Unlike Activate, this raises a blocked window too, but Restack keeps it under the modal one.
	// With 2 modal and active and the order 2, 3, 5, a press in 5 gives 2, 5, 3 and the effects
	// kRaise for 5, kFocus for 2.
	Raise(id, effects);
	MakeActive(id, false, effects);
	return effects;
}

WindowStack::Effects WindowStack::DesktopFocused(int32 id)
{
	Effects effects;
	const Entry* entry = Find(id);
	if (entry == nullptr || !entry->visible || !TakesKeyboard(*entry))
		return effects;
	if (!IsBlocked(id))
		Raise(id, effects);
	MakeActive(id, true, effects);
	return effects;
}

void WindowStack::Raise(int32 id, Effects& effects)
{
	fOrder.erase(std::remove(fOrder.begin(), fOrder.end(), id), fOrder.end());
	fOrder.insert(fOrder.begin(), id);
	Restack();
	effects.push_back({Effect::kRaise, id});
}

void WindowStack::Restack()
{
	auto rank = [this](int32 id) {
		const Entry* entry = Find(id);
		if (entry == nullptr)
			return 3;
		if (entry->spec.popup)
			return 0;
		return IsModalFeel(entry->spec.feel) ? 1 : 2;
	};
	std::stable_sort(fOrder.begin(), fOrder.end(),
		[&](int32 a, int32 b) { return rank(a) < rank(b); });
}

void WindowStack::MakeActive(int32 id, bool desktopGaveIt, Effects& effects)
{
	const int32 asked = id;
	if (IsBlocked(id))
		id = TopModal();
	// Asking the desktop only for what it did not just do keeps the two
	// from answering each other's focus changes for ever.
	const bool focus = !desktopGaveIt || id != asked;
	// No change of the active window means no messages, at most a keyboard request. If the desktop
	// focuses blocked 5 while modal 2 is active, id (2) differs from asked (5), so kFocus returns
	// the keyboard to 2.
	if (id == fActive) {
		if (focus)
			FocusActive(effects);
		return;
	}
	const int32 previous = fActive;
	fActive = id;
	// The previous window may be -1 or already removed; then there is no one to tell.
	if (Find(previous) != nullptr)
		effects.push_back({Effect::kDeactivated, previous});
	if (Find(id) != nullptr)
		effects.push_back({Effect::kActivated, id});
	if (focus)
		FocusActive(effects);
	// Reached only when the active window changed. With modal 7 in front of 3 and 5, a
	// transientFor of 5 gives 5 if that is shown, otherwise the loop finds 3.
	const int32 modal = TopModal();
	if (modal == -1)
		return;
	// The window it was said to belong to, or else the front-most it blocks.
	int32 below = -1;
	if (const Entry* entry = Find(modal); entry != nullptr && entry->spec.transientFor != modal
		&& IsVisible(entry->spec.transientFor))
		below = entry->spec.transientFor;
	for (int32 other : fOrder) {
		if (below != -1)
			break;
		const Entry* entry = Find(other);
		if (other != modal && entry != nullptr && entry->visible && !entry->spec.popup) {
			below = other;
			break;
		}
	}
	effects.push_back({Effect::kModalFor, modal, below});
}

void WindowStack::ActivateFrontmost(Effects& effects)
{
	for (int32 id : fOrder) {
		const Entry* entry = Find(id);
		if (entry != nullptr && entry->visible && TakesKeyboard(*entry)) {
			MakeActive(id, false, effects);
			return;
		}
	}
}

void WindowStack::ReplaceActive(Effects& effects)
{
	// fActive still names the lost window, so that MakeActive can send it kDeactivated. The caller
	// has already hidden or removed it, so it cannot be chosen again, and an unchanged fActive
	// means that no window was found.
	const int32 previous = fActive;
	ActivateFrontmost(effects);
	if (fActive != previous)
		return;
	// Nothing left to take the keyboard.
	fActive = -1;
	if (Find(previous) != nullptr)
		effects.push_back({Effect::kDeactivated, previous});
}

void WindowStack::FocusActive(Effects& effects)
{
	if (fActive != -1)
		effects.push_back({Effect::kFocus, fActive});
}

// ---- questions ---------------------------------------------------------------

int32 WindowStack::OwnerOf(int32 id) const
{
	const Entry* entry = Find(id);
	if (entry == nullptr)
		return -1;
	return entry->spec.popup ? entry->spec.owner : id;
}

int32 WindowStack::TopModal() const
{
	for (int32 id : fOrder) {
		const Entry* entry = Find(id);
		if (entry != nullptr && entry->visible && !entry->spec.popup
			&& IsModalFeel(entry->spec.feel))
			return id;
	}
	return -1;
}

bool WindowStack::IsBlocked(int32 id) const
{
	const int32 modal = TopModal();
	// A popup counts as its owner, so a modal window's own menu stays usable. An unknown id has
	// owner -1 and counts as blocked.
	return modal != -1 && OwnerOf(id) != modal;
}

int32 WindowStack::WindowAt(BPoint screen) const
{
	for (int32 id : fOrder) {
		const Entry* entry = Find(id);
		if (entry == nullptr || !entry->visible)
			continue;
		// With left 0 and right 99, x = 99.5 is inside and 100 is not. The first hit is the
		// front-most; blocked windows are found as well.
		const BRect& f = entry->spec.frame;
		// A frame's right and bottom edges are inclusive.
		if (screen.x >= f.left && screen.x < f.right + 1 && screen.y >= f.top
			&& screen.y < f.bottom + 1)
			return id;
	}
	return -1;
}

}  // namespace platform::detail
