/* A pointer for tests on a wlroots compositor that has no input devices (headless sway): a
 * virtual pointer (zwlr_virtual_pointer_v1) driven by commands on standard input, one a line,
 * each answered on standard output once the compositor has handled it:
 *
 *   move X Y W H     the pointer to (X, Y) of a W x H extent laid over the whole output layout
 *                    (X = W is the layout's right edge); the caller passes the layout's size in
 *                    its own logical pixels, so X and Y are layout positions
 *   press [BUTTON]   a button down (left, right or middle; left when none is named)
 *   release [BUTTON] and up again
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

static struct zwlr_virtual_pointer_manager_v1 *manager;

static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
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

int main(void) {
    struct wl_display *display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "virtual pointer: cannot connect to the Wayland display: %s\n", strerror(errno));
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (manager == NULL) {
        fprintf(stderr, "virtual pointer: the compositor offers no zwlr_virtual_pointer_manager_v1\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1 *pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, NULL);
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
                zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, w, h);
        } else if (strcmp(word, "press") == 0 || strcmp(word, "release") == 0) {
            int code = button_code(fields == 2 ? arg : NULL);
            if (code < 0)
                answer = "error unknown button";
            else
                zwlr_virtual_pointer_v1_button(pointer, now_ms(), (uint32_t)code,
                                               word[0] == 'p' ? WL_POINTER_BUTTON_STATE_PRESSED
                                                              : WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            answer = "error unknown command";
        }
        if (strcmp(answer, "ok") == 0) {
            zwlr_virtual_pointer_v1_frame(pointer);
            /* The answer waits until the compositor has taken the events in. */
            if (wl_display_roundtrip(display) < 0) {
                fprintf(stderr, "virtual pointer: the display connection failed\n");
                return 1;
            }
        }
        printf("%s\n", answer);
        fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(manager);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
