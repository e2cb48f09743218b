#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need (only the missing ones).
set -euo pipefail
PACKAGES=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev
  zlib1g-dev
  tmux locales
  zip unzip
  python3 python3-dbfread python3-dbf libdbd-xbase-perl dbview
  libcups2-dev cups-daemon cups-client libcairo2-dev libfontconfig-dev fonts-liberation
  poppler-utils qpdf
  libcurl4-openssl-dev
  python3-aiosmtpd
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
