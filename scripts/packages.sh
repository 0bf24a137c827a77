# Sourced by the setup scripts: installs the Debian packages named that are
# missing, as root or through sudo.
#   kuv_install_missing <who> <package>...   <who> prefixes the one line said
kuv_sudo=()
if [ "$(id -u)" -ne 0 ]; then
  kuv_sudo=(sudo)
fi

kuv_install_missing() {
  local who=$1 p
  shift
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "$who: installing ${missing[*]}"
  if [ ${#kuv_sudo[@]} -gt 0 ] && ! command -v sudo >/dev/null; then
    echo "$who: need root or sudo to install ${missing[*]}" >&2
    return 1
  fi
  DEBIAN_FRONTEND=noninteractive "${kuv_sudo[@]}" apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive "${kuv_sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}
