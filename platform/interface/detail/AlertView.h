// The background of an alert: the platform's darker stripe down the left
// side with the alert type's icon drawn over its edge.
#pragma once

#include "../Alert.h"
#include "../View.h"

namespace platform::detail {

class AlertView : public BView {
public:
	AlertView(BRect frame, alert_type type);

	void Draw(BRect updateRect) override;

	static constexpr float kStripeWidth = 30;
	static constexpr float kIconLeft = 18;
	static constexpr float kIconTop = 6;
	static constexpr float kIconSize = 32;

private:
	void DrawInfo(BRect icon);
	void DrawWarning(BRect icon);
	void DrawStop(BRect icon);
	void DrawIdea(BRect icon);
	void DrawExclamation(BRect icon, rgb_color color);

	alert_type fType;
};

}  // namespace platform::detail
