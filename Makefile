# The two commands of the README: `make demo` and `make test`.
# Both check the Debian packages first (`make deps`).

BUILD_DIR ?= build
GENERATOR := Ninja
JOBS ?= $(shell nproc)

# Debian packages the build and the tests need.
DEB_PACKAGES := cmake ninja-build g++ pkg-config \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libicu-dev libxml2-dev \
  libsqlite3-dev sqlite3 libpq-dev postgresql \
  libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev zlib1g-dev poppler-utils qpdf fonts-noto-cjk fonts-dejavu-core \
  libgif-dev libcurl4-openssl-dev libtiff-dev libtiff-tools python3-aiosmtpd

PREFIX ?= /usr/local

.PHONY: help deps configure build test demo install clean

help:
	@echo "make demo       build everything and run the main job on a demo database"
	@echo "make test       configure into $(BUILD_DIR)/, build, run every test, print the summary"
	@echo "make build      configure and build only"
	@echo "make install    build, then install under PREFIX (now $(PREFIX)): programs in bin/,"
	@echo "                the plug-in and its libraries in lib/kwvoucher/, data in share/kwvoucher/"
	@echo "make deps       check the Debian packages (installs them when run as root)"
	@echo "make clean      remove $(BUILD_DIR)/"
	@echo "Variables: BUILD_DIR (build), JOBS (the processor count), PREFIX (/usr/local)"

deps:
	@./tools/check-deps.sh $(DEB_PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

demo: build
	@./tools/demo.sh $(BUILD_DIR)

install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR)
