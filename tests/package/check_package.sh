#!/usr/bin/env bash
# Builds the Debian package from a built tree (CPack, no second build), checks it with
# Debian's own validators, unpacks it into a scratch root and plays the unpacked game
# from another folder. Exits 77 (skipped) when a validator is not installed.
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in cpack dpkg-deb desktop-file-validate appstreamcli lintian; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (tools/install-deps installs it)"
    exit 77
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/roarstrike-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack could not build the package"
fi
debs=("$scratch"/out/roarstrike_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no roarstrike_*.deb in $scratch/out"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[ -n "$depends" ] || fail "the package declares no dependencies"
if grep -Eq -- '-dev\b' <<<"$depends"; then fail "the package depends on a -dev package: $depends"; fi
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package's section is not games"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share
for f in usr/games/roarstrike usr/share/games/roarstrike/content/project.json \
         usr/share/games/roarstrike/generated/sounds/roar.wav usr/share/man/man6/roarstrike.6.gz \
         usr/share/doc/roarstrike/copyright usr/share/doc/roarstrike/changelog.gz; do
  [ -f "$root/$f" ] || fail "the package holds no /$f"
done
for size in 16 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/roarstrike.png
  [ -f "$icon" ] || fail "the package holds no ${size}x${size} icon"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done
desktop=("$share"/applications/*.desktop)
metainfo=("$share"/metainfo/*.metainfo.xml)
[ -f "${desktop[0]}" ] || fail "the package holds no desktop entry"
[ -f "${metainfo[0]}" ] || fail "the package holds no AppStream metadata"

desktop-file-validate "${desktop[0]}" || fail "desktop-file-validate rejects ${desktop[0]##*/}"
appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli rejects ${metainfo[0]##*/}"
grep -q "<launchable type=\"desktop-id\">${desktop[0]##*/}</launchable>" "${metainfo[0]}" ||
  fail "the AppStream metadata does not launch ${desktop[0]##*/}"
[ "$(grep -c '<screenshot' "${metainfo[0]}")" -ge 3 ] || fail "the AppStream metadata lists fewer than 3 screenshots"
lint=$(lintian --fail-on error,warning "$deb" 2>&1) || { echo "$lint" >&2; fail "lintian finds faults in the package (above)"; }

# The unpacked game, run from an unrelated folder with no content named: it must find its
# own content beside it, not the source tree's.
elsewhere=$scratch/elsewhere
mkdir -p "$elsewhere"
cd "$elsewhere"
game=$root/usr/games/roarstrike
out=$(env -u ROARSTRIKE_CONTENT "$game" --validate 2>&1) || { echo "$out" >&2; fail "the installed game's --validate failed"; }
echo "$out"
grep -qF "all content in $share/games/roarstrike/content is sound" <<<"$out" ||
  fail "the installed game did not read the installed content"
env -u ROARSTRIKE_CONTENT "$game" --headless --seconds 0.5 --data-dir "$elsewhere/data" >"$elsewhere/headless.log" 2>&1 ||
  { cat "$elsewhere/headless.log" >&2; fail "the installed game's headless run failed"; }
env -u ROARSTRIKE_CONTENT "$game" --headless --autoplay 1 --out "$elsewhere/autoplay.json" \
  >"$elsewhere/autoplay.log" 2>&1 || { tail -20 "$elsewhere/autoplay.log" >&2; fail "the installed game did not win level 1"; }
grep -q '"won":true' "$elsewhere/autoplay.json" || fail "the installed game's level 1 was not won: $(cat "$elsewhere/autoplay.json")"
echo "the package installs, validates and wins level 1 from $root"
