// Message codes that the kits send and understand.
#pragma once

#include "../support/SupportDefs.h"

enum {
	B_ABOUT_REQUESTED = '_ABR',
	B_ARGV_RECEIVED = '_ARG',
	B_QUIT_REQUESTED = '_QRQ',
	B_READY_TO_RUN = '_RTR',
	B_REFS_RECEIVED = '_RRC',
	B_SAVE_REQUESTED = 'SAVE',
	B_CANCEL = '_CNL',
	B_PULSE = '_PUL',
	B_MESSAGE_NOT_UNDERSTOOD = '_MNU',
	B_NO_REPLY = '_NRP',
	B_SIMPLE_DATA = 'DATA',

	// Input and window events, posted by the display server to a window.
	B_KEY_DOWN = '_KYD',
	B_KEY_UP = '_KYU',
	B_MOUSE_DOWN = '_MDN',
	B_MOUSE_UP = '_MUP',
	B_MOUSE_MOVED = '_MMV',
	B_MOUSE_WHEEL_CHANGED = '_MWC',
	B_MODIFIERS_CHANGED = '_MCH',
	B_WINDOW_ACTIVATED = '_ACT',
	B_WINDOW_MOVED = '_WMV',
	B_WINDOW_RESIZED = '_WRS',
	B_ZOOM = '_WZM',
	B_VIEW_RESIZED = '_VRS',

	// Editing commands understood by text views.
	B_CUT = 'CCUT',
	B_COPY = 'COPY',
	B_PASTE = 'PSTE',
	B_SELECT_ALL = 'SALL',
	B_UNDO = 'UNDO',
};

// The application object of this process, or null before it is made.
class BApplication;
extern BApplication* be_app;

class BMessenger;
extern BMessenger be_app_messenger;
