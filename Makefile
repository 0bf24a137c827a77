# The two commands of the README. Everything else is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test setup configure build

setup:
	@bash scripts/setup.sh

# Benchmarks are run by hand and built only when asked for (BENCH=1):
# `make test` runs none.
BENCH ?= 0
configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKUV_BUILD_BENCH=$(if $(filter 1 ON on yes,$(BENCH)),ON,OFF) >/dev/null

# Everything: libraries, programs, tests, fuzz replays (and benchmarks with BENCH=1).
build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Builds only the panel, its run folder and its tools (the CMake target
# "panel"). The panel starts in its run folder (build/run: data dictionary,
# PLC-link description, res/). Without a usable framebuffer it composes into
# memory; either way the screen is written to build/run/screen.png.
# RUN_SECONDS=n stops it after n seconds.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target panel
	@cd $(BUILD)/run && KUV_SCREENSHOT=$$PWD/screen.png $(if $(RUN_SECONDS),timeout $(RUN_SECONDS)) ../bin/moldhmi; \
	rc=$$?; echo "make run: screen written to $(BUILD)/run/screen.png"; [ $$rc -eq 0 ] || [ $$rc -eq 124 ]
