/*
 * Paints the backdrop of an alert: a darker stripe down the left edge and an icon drawn from plain
 * shapes, with no image data. Draw picks the icon from the alert type and hands its drawing method
 * one square, from which that method measures its own offsets. Shapes are laid down back to front,
 * fill before outline before mark, and the high colour is changed between them, so the order of
 * calls matters.
 */
#include "detail/AlertView.h"

#include "InterfaceDefs.h"

namespace platform::detail {

namespace {

const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};

}  // namespace

AlertView::AlertView(BRect frame, alert_type type)
	: BView(frame, "_alert_", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
	  fType(type)
{
	// BAlert copies this colour into its text view, and Draw darkens it for the stripe, so it has
	// to be set in the constructor.
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

void AlertView::Draw(BRect)
{
	if (fType == B_EMPTY_ALERT)
		return;

	BRect stripe = Bounds();
	// Both edges of a rectangle belong to it, hence the minus one here and in the icon's square.
	stripe.right = stripe.left + kStripeWidth - 1;
	SetHighColor(tint_color(ViewColor(), B_DARKEN_1_TINT));
	FillRect(stripe);

	const BRect icon(kIconLeft, kIconTop, kIconLeft + kIconSize - 1, kIconTop + kIconSize - 1);
	switch (fType) {
		case B_INFO_ALERT: DrawInfo(icon); break;
		case B_WARNING_ALERT: DrawWarning(icon); break;
		case B_STOP_ALERT: DrawStop(icon); break;
		case B_IDEA_ALERT: DrawIdea(icon); break;
		case B_EMPTY_ALERT: break;
	}
}

// Leaves its colour set as the high colour; callers draw the mark last.
void AlertView::DrawExclamation(BRect icon, rgb_color color)
{
	const float cx = icon.left + kIconSize / 2;
	SetHighColor(color);
	FillRoundRect(BRect(cx - 2, icon.top + 9, cx + 2, icon.top + 20), 1.5f, 1.5f);
	FillEllipse(BRect(cx - 2.5f, icon.top + 22, cx + 2.5f, icon.top + 27));
}

void AlertView::DrawInfo(BRect icon)
{
	SetHighColor(make_color(52, 112, 214));
	FillEllipse(icon);
	SetHighColor(make_color(24, 62, 150));
	StrokeEllipse(icon);

	const float cx = icon.left + kIconSize / 2;
	SetHighColor(kWhite);
	FillEllipse(BRect(cx - 3, icon.top + 5, cx + 3, icon.top + 11));
	FillRoundRect(BRect(cx - 2.5f, icon.top + 13, cx + 2.5f, icon.top + 26), 1.5f, 1.5f);
}

void AlertView::DrawWarning(BRect icon)
{
	const BPoint apex(icon.left + kIconSize / 2, icon.top + 1);
	const BPoint left(icon.left, icon.bottom - 1);
	const BPoint right(icon.right, icon.bottom - 1);
	SetHighColor(make_color(255, 203, 0));
	FillTriangle(apex, left, right);
	SetHighColor(make_color(150, 100, 0));
	StrokeLine(apex, left);
	StrokeLine(left, right);
	StrokeLine(right, apex);
	// The mark moves down two units, towards the wider part of the triangle: its bar then runs
	// from 11 to 22 below the icon's top.
	DrawExclamation(icon.OffsetByCopy(0, 2), kBlack);
}

void AlertView::DrawStop(BRect icon)
{
	// An octagon: a cross of two rectangles with the four corners filled in.
	const float c = 9;
	const float l = icon.left, t = icon.top, r = icon.right, b = icon.bottom;
	SetHighColor(make_color(206, 32, 32));
	FillRect(BRect(l + c, t, r - c, b));
	FillRect(BRect(l, t + c, r, b - c));
	FillTriangle(BPoint(l + c, t), BPoint(l, t + c), BPoint(l + c, t + c));
	FillTriangle(BPoint(r - c, t), BPoint(r, t + c), BPoint(r - c, t + c));
	FillTriangle(BPoint(l, b - c), BPoint(l + c, b), BPoint(l + c, b - c));
	FillTriangle(BPoint(r, b - c), BPoint(r - c, b), BPoint(r - c, b - c));

	SetHighColor(make_color(130, 12, 12));
	// The corners run clockwise, and the modulo joins the last one (7) back to corner 0.
	const BPoint corners[8] = {{l + c, t}, {r - c, t}, {r, t + c}, {r, b - c},
		{r - c, b}, {l + c, b}, {l, b - c}, {l, t + c}};
	for (int i = 0; i < 8; i++)
		StrokeLine(corners[i], corners[(i + 1) % 8]);
	DrawExclamation(icon, kWhite);
}

void AlertView::DrawIdea(BRect icon)
{
	const float cx = icon.left + kIconSize / 2;
	const BRect bulb(icon.left + 6, icon.top, icon.right - 6, icon.top + 20);
	SetHighColor(make_color(255, 226, 64));
	FillEllipse(bulb);
	// The neck starts at 16, above the bulb's lower edge at 20, so the two fills join without a
	// gap.
	FillRect(BRect(cx - 5, icon.top + 16, cx + 5, icon.top + 22));
	SetHighColor(make_color(170, 126, 0));
	StrokeEllipse(bulb);

	SetHighColor(make_color(140, 140, 140));
	FillRect(BRect(cx - 5, icon.top + 23, cx + 5, icon.top + 25));
	FillRect(BRect(cx - 5, icon.top + 27, cx + 5, icon.top + 29));
	FillRect(BRect(cx - 2, icon.top + 30, cx + 2, icon.bottom));
}

}  // namespace platform::detail
