#!/bin/sh
# Installs the Debian 12 packages SendFax needs, only those missing, without recommends; sudo when not root.
# --bench adds what only the benchmarks need (the PPD corpus of the session comparison).
set -eu

PACKAGES="build-essential cmake pkg-config gettext libcups2-dev libplist-dev nlohmann-json3-dev libgtest-dev libebook-contacts1.2-dev libphonenumber-dev libprotobuf-dev libicu-dev libbenchmark-dev clang libclang-rt-14-dev valgrind libgtkmm-4.0-dev xvfb xauth xdotool cups-daemon cups-client"
if [ "${1:-}" = "--bench" ]; then
  PACKAGES="$PACKAGES openprinting-ppds python3"
fi
# xmllint: the standard XML reader the end-to-end tests check every written settings file with.
PACKAGES="$PACKAGES libxml2-utils"
# clang-format: the formatting test checks every C++ file against the tree's .clang-format.
PACKAGES="$PACKAGES clang-format"
# strace: the backend's test that each outbox file reaches the disk before the job's folder is renamed into place.
# x11-utils (xdpyinfo): make run asks whether the display answers before it opens the dialog there.
PACKAGES="$PACKAGES strace x11-utils"
# The fax server road: HylaFAX's server and clients, the software modems, ghostscript (HylaFAX's PDF converter,
# and the tests' renderer), libtiff's tools (received pages as PDF/PNG), libspandsp and libtiff for the in-process
# fax calls of the tests, python3 for the fax network's private syslog.
PACKAGES="$PACKAGES hylafax-server hylafax-client iaxmodem ghostscript libtiff-tools libspandsp-dev libtiff-dev python3"
# fonts-noto-cjk: the window's Japanese texts are drawn with it (without a CJK font they show as boxes);
# desktop-file-utils: a test validates the .desktop file kept in gui/; x11-utils also gives xprop, with which a
# test reads the windows' class.
PACKAGES="$PACKAGES fonts-noto-cjk desktop-file-utils"
# The system's German messages, for the tests that keep them out of our English ones; locales, the definitions from
# which the print-path test makes a German locale of its own (libcups and the scheduler speak German only there).
PACKAGES="$PACKAGES libc-l10n locales"
# groff-base: the test man_pages reads every manual page with groff.
PACKAGES="$PACKAGES groff-base"
# lintian: make package checks the Debian package it builds (dpkg-shlibdeps, for its dependencies, comes with
# build-essential).
PACKAGES="$PACKAGES lintian"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "Installing:$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
