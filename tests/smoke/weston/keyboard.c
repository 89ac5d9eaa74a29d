/*
 * A keyboard for weston's headless backend, which has no input devices of
 * its own: the module adds a seat with a keyboard and types what a test
 * writes to a pipe. Each line is "<evdev key code> <1 pressed | 0 released>";
 * the compositor sends the keys, and the modifiers they make, to the surface
 * that has the keyboard, as it would a real keyboard's.
 *
 * With TAMSEL_WESTON_POINTER=1 the seat has a pointer too, moved by lines
 * "move <x> <y>" (output coordinates) and pressed by "button <evdev button
 * code> <1 | 0>". Off by default: weston draws the pointer on the screen.
 *
 * Loaded with: weston --modules=<path to this module>, the pipe's path in
 * TAMSEL_WESTON_KEYS. Weston's installed headers leave out the input calls a
 * backend makes; libweston exports them, and they are declared here.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <libweston/libweston.h>
#include <wayland-server-core.h>

struct xkb_keymap;

void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec,
		      const char *seat_name);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
int weston_seat_init_pointer(struct weston_seat *seat);
void notify_motion_absolute(struct weston_seat *seat, const struct timespec *time,
			    double x, double y);
void notify_button(struct weston_seat *seat, const struct timespec *time, int32_t button,
		   enum wl_pointer_button_state state);
void notify_pointer_frame(struct weston_seat *seat);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
		enum wl_keyboard_key_state state, enum weston_key_state_update update_state);

int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]);

struct test_keyboard {
	struct weston_seat seat;
	int fd;
	int pointer;
	char pending[256];
	size_t length;
};

static void
type_line(struct test_keyboard *keyboard, const char *line)
{
	unsigned key, pressed;
	double x, y;
	struct timespec now;

	weston_compositor_get_time(&now);
	if (keyboard->pointer && sscanf(line, "move %lf %lf", &x, &y) == 2) {
		notify_motion_absolute(&keyboard->seat, &now, x, y);
		notify_pointer_frame(&keyboard->seat);
		return;
	}
	if (keyboard->pointer && sscanf(line, "button %u %u", &key, &pressed) == 2) {
		notify_button(&keyboard->seat, &now, (int32_t) key,
			      pressed ? WL_POINTER_BUTTON_STATE_PRESSED
				      : WL_POINTER_BUTTON_STATE_RELEASED);
		notify_pointer_frame(&keyboard->seat);
		return;
	}
	if (sscanf(line, "%u %u", &key, &pressed) != 2) {
		weston_log("test keyboard: cannot read \"%s\"\n", line);
		return;
	}
	notify_key(&keyboard->seat, &now, key,
		   pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
		   STATE_UPDATE_AUTOMATIC);
}

static int
read_keys(int fd, uint32_t mask, void *data)
{
	struct test_keyboard *keyboard = data;
	ssize_t n;
	char *end;

	(void) mask;
	n = read(fd, keyboard->pending + keyboard->length,
		 sizeof keyboard->pending - 1 - keyboard->length);
	/* The pipe is open for writing here too, so it never ends: nothing
	 * read means nothing to read yet. */
	if (n <= 0)
		return 0;
	keyboard->length += (size_t) n;
	keyboard->pending[keyboard->length] = '\0';
	while ((end = strchr(keyboard->pending, '\n')) != NULL) {
		*end = '\0';
		type_line(keyboard, keyboard->pending);
		keyboard->length -= (size_t) (end + 1 - keyboard->pending);
		memmove(keyboard->pending, end + 1, keyboard->length + 1);
	}
	/* A line longer than the buffer is dropped whole. */
	if (keyboard->length == sizeof keyboard->pending - 1)
		keyboard->length = 0;
	return 0;
}

int
wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[])
{
	struct test_keyboard *keyboard;
	struct wl_event_loop *loop;
	const char *path = getenv("TAMSEL_WESTON_KEYS");

	(void) argc;
	(void) argv;
	if (path == NULL) {
		weston_log("test keyboard: TAMSEL_WESTON_KEYS names no pipe\n");
		return -1;
	}
	keyboard = calloc(1, sizeof *keyboard);
	if (keyboard == NULL)
		return -1;
	/* Opened for writing too, so that the pipe never reports its end
	 * between two writers. */
	keyboard->fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
	if (keyboard->fd < 0) {
		weston_log("test keyboard: cannot open %s: %s\n", path, strerror(errno));
		free(keyboard);
		return -1;
	}
	weston_seat_init(&keyboard->seat, compositor, "test-seat");
	if (weston_seat_init_keyboard(&keyboard->seat, NULL) < 0) {
		weston_log("test keyboard: no keymap\n");
		close(keyboard->fd);
		free(keyboard);
		return -1;
	}
	keyboard->pointer = getenv("TAMSEL_WESTON_POINTER") != NULL
			    && strcmp(getenv("TAMSEL_WESTON_POINTER"), "1") == 0;
	if (keyboard->pointer && weston_seat_init_pointer(&keyboard->seat) < 0) {
		weston_log("test keyboard: no pointer\n");
		close(keyboard->fd);
		free(keyboard);
		return -1;
	}
	loop = wl_display_get_event_loop(compositor->wl_display);
	wl_event_loop_add_fd(loop, keyboard->fd, WL_EVENT_READABLE, read_keys, keyboard);
	weston_log("test keyboard: reading keys from %s\n", path);
	return 0;
}
