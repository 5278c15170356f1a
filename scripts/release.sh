# Sourced by scripts/run and scripts/screenshots: the one Release build they share, in build/release,
# of the program alone (no tests), made with Debian's hardening flags and with ccache when present.
# Use from the top folder, after scripts/setup run.
release_dir=build/release

release_configure() {
  # Every hardening Debian knows, binding at start (bindnow) too.
  local -x DEB_BUILD_MAINT_OPTIONS=hardening=+all
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$release_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DSTRUMBOOK_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "${launcher[@]}" >/dev/null
}

# The number of build steps the targets take from scratch (Ninja lists their commands, one a line;
# a dry run cannot tell what is left, as the globbed folders are re-checked first).
release_steps() {
  ninja -C "$release_dir" -t commands "$@" | wc -l
}

release_build() {
  CCACHE_BASEDIR="$PWD" cmake --build "$release_dir" --parallel "$(nproc)" --target "$@"
}
