// SDL's keys, modifiers and buttons in the platform's terms.
#pragma once

#include <SDL.h>

#include "../../support/SupportDefs.h"

namespace platform::detail {

uint32 ModifiersFrom(uint16 mod);
uint32 ButtonsFrom(uint32 state);
uint32 ButtonFrom(uint8 button);
char SpecialKeyByte(SDL_Keycode key);

}  // namespace platform::detail
