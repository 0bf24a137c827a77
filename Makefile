# The two commands of the README. Everything else is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test setup build

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The panel starts in its run folder (build/run: data dictionary, PLC-link
# description, res/). Without a usable framebuffer it composes into memory;
# either way the screen is written to build/run/screen.png. RUN_SECONDS=n
# stops it after n seconds.
run: build
	@cd $(BUILD)/run && KUV_SCREENSHOT=$$PWD/screen.png $(if $(RUN_SECONDS),timeout $(RUN_SECONDS)) ../bin/moldhmi; \
	rc=$$?; echo "make run: screen written to $(BUILD)/run/screen.png"; [ $$rc -eq 0 ] || [ $$rc -eq 124 ]
