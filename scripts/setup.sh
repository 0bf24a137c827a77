#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# `scripts/setup.sh arm` also installs the cross build for the panel
# (scripts/setup-arm.sh: armhf compilers, libraries and qemu-user).
# Works as root or through sudo. Written for Debian 12 (bookworm): the package
# names and the versions the tests expect (cairo, FreeType, RapidJSON, the
# Unicode data) are those of that release.
set -euo pipefail

if ! grep -qs '^VERSION_CODENAME=bookworm' /etc/os-release; then
  echo "setup: this is not Debian 12 (bookworm); package names or versions may differ" >&2
fi

packages=(
  g++ cmake ninja-build pkg-config make python3 ccache
  libsqlite3-dev sqlite3 libcairo2-dev libfreetype-dev libudev-dev rapidjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  locales unicode-data
)
# Locales the tests switch to (number formats that differ from the C locale).
locales_needed=(de_DE.UTF-8 de_DE@euro)
# Extra packages a library's tests or benchmarks need are listed one per line here.
extra_file="$(dirname "$0")/packages.txt"
if [ -f "$extra_file" ]; then
  while read -r p; do
    p="${p%%#*}"; p="$(echo "$p" | xargs)"
    [ -n "$p" ] && packages+=("$p")
  done < "$extra_file"
fi

ensure_locales() {
  local want=() l
  for l in "${locales_needed[@]}"; do
    locale -a 2>/dev/null | grep -qix "$(echo "$l" | sed 's/UTF-8/utf8/')" || want+=("$l")
  done
  [ ${#want[@]} -eq 0 ] && return 0
  echo "setup: generating locales ${want[*]}"
  for l in "${want[@]}"; do
    local charset=UTF-8
    case "$l" in *@euro) charset=ISO-8859-15 ;; esac
    "${sudo_cmd[@]}" sh -c "grep -q '^$l $charset' /etc/locale.gen || echo '$l $charset' >> /etc/locale.gen"
  done
  "${sudo_cmd[@]}" locale-gen >/dev/null
}

source "$(dirname "$0")/packages.sh"
sudo_cmd=("${kuv_sudo[@]}")
kuv_install_missing setup "${packages[@]}"
ensure_locales

# The panel program reads its font from a fixed path.
# A link left dangling (the font package removed and installed again) is made anew.
panel_font=/usr/local/fonts/wqy-microhei.ttc
packaged_font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
if [ ! -e "$panel_font" ]; then
  if [ -f "$packaged_font" ]; then
    "${sudo_cmd[@]}" mkdir -p "$(dirname "$panel_font")"
    "${sudo_cmd[@]}" ln -sfn "$packaged_font" "$panel_font"
  else
    echo "setup: $packaged_font is missing (package fonts-wqy-microhei); the panel has no font" >&2
  fi
fi

if [ "${1:-}" = arm ]; then
  bash "$(dirname "$0")/setup-arm.sh"
fi
