/* A pointer (and on KWin a keyboard) for tests on a compositor that has no input devices: a
 * wlroots virtual pointer (zwlr_virtual_pointer_v1, headless sway) or, where that is not offered,
 * KWin's fake input (org_kde_kwin_fake_input, headless KWin; KWin offers it only to a program
 * whose desktop entry names it in X-KDE-Wayland-Interfaces), driven by commands on standard
 * input, one a line, each answered on standard output once the compositor has handled it:
 *
 *   move X Y W H     the pointer to (X, Y) of a W x H extent laid over the whole output layout
 *                    (X = W is the layout's right edge); the caller passes the layout's size in
 *                    its own logical pixels, so X and Y are layout positions (KWin's fake input
 *                    takes the position itself, its layout starting at (0, 0))
 *   press [BUTTON]   a button down (left, right or middle; left when none is named)
 *   release [BUTTON] and up again
 *   keys CODE...     fake input only: the keys (evdev codes) pressed in order, then released in
 *                    the reverse order, as a person presses Ctrl+C
 *
 * Answers are "ok" or "error <what>". The pointer stays as long as the program runs (a device
 * that comes and goes would take the seat's pointer away from every client in between); end of
 * input ends it. */
#include <errno.h>
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client.h"
#ifdef HAVE_KDE_FAKE_INPUT
#include "fake-input-client.h"
#endif

static struct zwlr_virtual_pointer_manager_v1 *manager;
#ifdef HAVE_KDE_FAKE_INPUT
/* Absolute motion and keys came with version 4 (KWin 5.27 offers 4). */
static struct org_kde_kwin_fake_input *fake_input;
#endif

static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
#ifdef HAVE_KDE_FAKE_INPUT
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
#endif
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

/* Event times in milliseconds, as input devices stamp them. */
static uint32_t now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000u + ts.tv_nsec / 1000000);
}

static int button_code(const char *name) {
    if (name == NULL || strcmp(name, "left") == 0) return BTN_LEFT;
    if (strcmp(name, "right") == 0) return BTN_RIGHT;
    if (strcmp(name, "middle") == 0) return BTN_MIDDLE;
    return -1;
}

/* The one device of the run, through whichever protocol the compositor offers. */
static struct zwlr_virtual_pointer_v1 *pointer;

static void device_move(unsigned x, unsigned y, unsigned w, unsigned h) {
    if (pointer) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, w, h);
        return;
    }
#ifdef HAVE_KDE_FAKE_INPUT
    (void)w;
    (void)h;
    org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_int((int)x), wl_fixed_from_int((int)y));
#endif
}

static void device_button(uint32_t code, int pressed) {
    if (pointer) {
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), code,
                                       pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        return;
    }
#ifdef HAVE_KDE_FAKE_INPUT
    org_kde_kwin_fake_input_button(fake_input, code,
                                   pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
#endif
}

/* "keys CODE...": false when this device has no keys or the codes do not read. */
static int device_keys(const char *codes) {
#ifdef HAVE_KDE_FAKE_INPUT
    if (fake_input == NULL) return 0;
    uint32_t pressed[8];
    int count = 0, used = 0;
    unsigned code;
    while (count < 8 && sscanf(codes, " %u%n", &code, &used) == 1) {
        pressed[count++] = code;
        codes += used;
    }
    if (count == 0) return 0;
    for (int i = 0; i < count; ++i) org_kde_kwin_fake_input_keyboard_key(fake_input, pressed[i], WL_KEYBOARD_KEY_STATE_PRESSED);
    for (int i = count - 1; i >= 0; --i)
        org_kde_kwin_fake_input_keyboard_key(fake_input, pressed[i], WL_KEYBOARD_KEY_STATE_RELEASED);
    return 1;
#else
    (void)codes;
    return 0;
#endif
}

static void device_frame(void) {
    if (pointer) zwlr_virtual_pointer_v1_frame(pointer);
}

int main(void) {
    struct wl_display *display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "virtual pointer: cannot connect to the Wayland display: %s\n", strerror(errno));
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (manager != NULL) {
        pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, NULL);
    }
#ifdef HAVE_KDE_FAKE_INPUT
    else if (fake_input != NULL) {
        /* KWin ignores a fake device's events until it has asked. */
        org_kde_kwin_fake_input_authenticate(fake_input, "quorvane tests", "a pointer for the system tests");
    }
#endif
    else {
        fprintf(stderr, "virtual pointer: the compositor offers neither zwlr_virtual_pointer_manager_v1 nor "
                        "org_kde_kwin_fake_input (version 4)\n");
        return 1;
    }
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "virtual pointer: the compositor refused the pointer\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        char word[16] = "", arg[16] = "";
        unsigned x, y, w, h;
        const char *answer = "ok";
        int fields = sscanf(line, "%15s %15s", word, arg);
        if (fields < 1) continue;
        if (strcmp(word, "move") == 0) {
            if (sscanf(line, "move %u %u %u %u", &x, &y, &w, &h) != 4 || w == 0 || h == 0 || x > w || y > h)
                answer = "error move needs X Y W H with X <= W and Y <= H";
            else
                device_move(x, y, w, h);
        } else if (strcmp(word, "press") == 0 || strcmp(word, "release") == 0) {
            int code = button_code(fields == 2 ? arg : NULL);
            if (code < 0)
                answer = "error unknown button";
            else
                device_button((uint32_t)code, word[0] == 'p');
        } else if (strcmp(word, "keys") == 0) {
            if (!device_keys(line + strlen("keys")))
                answer = pointer ? "error no keys on a virtual pointer" : "error keys needs evdev codes";
        } else {
            answer = "error unknown command";
        }
        if (strcmp(answer, "ok") == 0) {
            device_frame();
            /* The answer waits until the compositor has taken the events in. */
            if (wl_display_roundtrip(display) < 0) {
                fprintf(stderr, "virtual pointer: the display connection failed\n");
                return 1;
            }
        }
        printf("%s\n", answer);
        fflush(stdout);
    }
    if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
    if (manager) zwlr_virtual_pointer_manager_v1_destroy(manager);
#ifdef HAVE_KDE_FAKE_INPUT
    if (fake_input) org_kde_kwin_fake_input_destroy(fake_input);
#endif
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
