#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks it as a distribution would:
# its dependencies, the desktop entry, the AppStream metainfo, the icons and the man page,
# lintian with no errors; then unpacks it into a temporary root (dpkg -x) and starts the
# installed program there through the end-to-end harness (first start, welcome, main
# window). Exit 77 (skipped) where the Debian tools are missing, saying which.
# Usage: check_package.sh <build folder> <source folder> <python with the AT-SPI bindings>
set -euo pipefail
build=$1
source=$2
python=$3
missing=()
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian file; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "SKIPPED: missing ${missing[*]} (scripts/test-env/package.sh installs them as root)"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quenlark-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6printsupport6 libsodium23 libc6; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib"
done

dpkg -x "$deb" "$work/root"
root=$work/root
id=org.quenlark.InformationManager
for f in usr/bin/quenlark usr/bin/quenlark-launch \
         usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/man/man1/quenlark.1.gz \
         usr/share/doc/quenlark/copyright; do
    [ -e "$root/$f" ] || fail "the package lacks /$f"
done
for size in 16 24 32 48 64 128 256; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$icon" ] || fail "no ${size}px icon"
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon is not a ${size}px PNG"
done

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -q '^Keywords=' "$root/usr/share/applications/$id.desktop" || fail "no Keywords in the desktop entry"
grep -q '^StartupNotify=true' "$root/usr/share/applications/$id.desktop" || fail "no StartupNotify"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
zcat "$root/usr/share/man/man1/quenlark.1.gz" | grep -q '^\.TH QUENLARK 1' || fail "the man page"

# lintian: no errors (warnings and notes are printed).
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

# The installed program starts: first start, welcome, main window.
"$python" "$source/tests/e2e/first_start.py" "$root/usr/bin/quenlark"
