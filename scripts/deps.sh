# Debian packages for the run and test commands, installed when missing
# (with sudo when not root). Sourced by the scripts:
#   kestrova_install_deps run|test   what building and running or testing needs
#   kestrova_need PACKAGE...         anything else one step needs
kestrova_need() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

kestrova_install_deps() {
  # libsecret-1-0: QtKeychain loads it at run time to reach the Secret Service.
  local packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libtinyxml-dev qtkeychain-qt6-dev
                  libsecret-1-0)
  if [ "$1" = test ]; then
    packages+=(clang libclang-rt-dev boinc-client xvfb xauth xdotool desktop-file-utils groff-base)
    # BOINC's own reader of cc_config.xml, the judge of what a save changes.
    packages+=(libboinc-app-dev)
    # The secret store's test runs a Secret Service on a session bus of its own.
    packages+=(dbus-daemon gnome-keyring)
  fi
  if [ "$1" = run ]; then
    packages+=(xvfb xauth)
  fi
  kestrova_need "${packages[@]}"
}
