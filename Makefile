# The two commands that matter: `make run` and `make test`. Both install what is missing first.
# `make install` (PREFIX, DESTDIR), `make uninstall` and `make deb` make an installed program of it.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all setup build run test bench clean install uninstall deb
all: build

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	@cmake --build $(BUILD_DIR)

run: build
	@bash scripts/run.sh $(BUILD_DIR)

test: build
	@bash scripts/test.sh $(BUILD_DIR)

bench: build
	@bash scripts/bench.sh $(BUILD_DIR)

# The program, its desktop entry, icons, AppStream file and manual page under $(DESTDIR)$(PREFIX).
# The list of installed files (CMake's leaves DESTDIR out) is kept for `make uninstall`.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" --strip
	@sed 's|^|$(DESTDIR)|' $(BUILD_DIR)/install_manifest.txt > $(BUILD_DIR)/installed-files.txt

uninstall:
	@cmake -DMANIFEST=$(BUILD_DIR)/installed-files.txt -P packaging/uninstall.cmake

# build/quorvane_<version>_<arch>.deb; install it with `sudo apt-get install ./build/quorvane_…deb`.
deb: build
	@cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) frontend/dist
