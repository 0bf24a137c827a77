#!/usr/bin/env bash
# Installs what the cross build for the panel (32-bit ARM Linux, armhf) needs,
# only what is missing: Debian's arm-linux-gnueabihf compilers, the armhf
# variants of the libraries the framework links (multiarch, beside the host's)
# and qemu-user, which runs the armhf tests and the build's own generators.
# Run through `scripts/setup.sh arm`; works as root or through sudo.
set -euo pipefail

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

# Another apt-get or dpkg may hold the lock for a moment: wait for it.
apt_retry() {
  local i
  for i in $(seq 1 30); do
    if "$@"; then
      return 0
    fi
    echo "setup-arm: '$*' failed (apt busy?), retrying in 10 s" >&2
    sleep 10
  done
  return 1
}

# apt-get's own lines of each package fetched and set up, as they come.
apt_install() {
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "$@" |
    sed -u -n 's/^Setting up \([^ ]*\).*/setup-arm: set up \1/p; s/^Get:[0-9]* [^ ]* [^ ]* [^ ]* \([^ ]*\) .*/setup-arm: fetched \1/p'
}

# Host tools, then the target's libraries. The runtime libraries come from the
# multiarch packages (libc6:armhf, libstdc++6:armhf), and qemu runs programs
# with "/" as the root: the cross toolchain's own loader in
# /usr/arm-linux-gnueabihf is another version of the C library, and programs
# that start threads crash under it.
host_packages=(g++-arm-linux-gnueabihf qemu-user)
target_packages=(
  libc6 libstdc++6
  libsqlite3-dev libcairo2-dev libfreetype-dev libudev-dev libsodium-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)

if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  echo "setup-arm: adding the architecture armhf"
  "${sudo_cmd[@]}" dpkg --add-architecture armhf
  need_update=1
fi

missing=()
for p in "${host_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
for p in "${target_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p:armhf" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p:armhf")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup-arm: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ -n "${need_update:-}" ] || ! apt-cache show "${missing[0]}" >/dev/null 2>&1; then
    apt_retry "${sudo_cmd[@]}" apt-get update -q >/dev/null
  fi
  echo "setup-arm: this downloads and unpacks some hundred packages and takes minutes; each is named as it is set up"
  apt_retry apt_install "${missing[@]}"
fi
