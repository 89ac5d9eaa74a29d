// What the backend needs to know of a Wayland compositor before and after
// SDL connects to it.
#pragma once

namespace platform::detail {

bool WaylandWithoutSeat();
float WaylandOutputScale();

}  // namespace platform::detail
