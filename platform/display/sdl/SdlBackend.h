// The desktop through SDL2: one SDL window per screen window, frames copied
// into streaming textures, menus in borderless always-on-top popups.
#pragma once

#include <memory>

#include "../Backend.h"

namespace platform::detail {

std::unique_ptr<Backend> MakeSdlBackend();

}  // namespace platform::detail
