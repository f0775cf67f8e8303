#!/bin/bash
# The installation into a private prefix (DESTDIR): the links, the program folder, the DEFTEMPLATE files,
# the desktop entries (desktop-file-validate) and the icons; then, where users can be switched, the
# installed TraceScope started through its link on an X server of its own by a user who cannot write the
# prefix: it starts, keeps its settings in that user's data folder and ends with status 0 when its main
# window is closed.
#   install_test.sh BUILD_DIR PREFIX
set -u
build=$1
prefix=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/install-test.XXXXXX")
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  "$@" >/dev/null 2>&1 || fail "$what"
}

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  echo "FAILED: cmake --install"
  exit 1
}
top=$root$prefix
folder=$top/lib/quilmara

# The programs, their links and the libraries they find through their run path.
for program in TraceScope Glancer; do
  check "bin/$program is a link" test -L "$top/bin/$program"
  [ "$(readlink "$top/bin/$program")" = "../lib/quilmara/bin/$program" ] || fail "bin/$program points elsewhere"
  check "lib/quilmara/bin/$program runs" test -x "$folder/bin/$program"
  # The run path "$ORIGIN/../lib" of the program file (a started link resolves to it; ldd would not).
  missing=$(ldd "$folder/bin/$program" | grep "not found")
  [ -z "$missing" ] || fail "$program misses libraries: $missing"
  bedrock=$(ldd "$folder/bin/$program" | awk '$1 == "libbedrock.so" { print $3 }')
  [ -n "$bedrock" ] && [ "$(realpath "$bedrock")" = "$(realpath "$folder/lib/libbedrock.so")" ] ||
    fail "$program does not take the installed libraries ($bedrock)"
done
check "quilmara-note" test -x "$folder/bin/quilmara-note"
for file in libbedrock.so libplatform_base.so libworkbench.so libimplode.so qv.dll coherenc "Korvanta Orvelle" DvControl/MPEG4LoadEnc.bat; do
  check "lib/quilmara/lib/$file" test -e "$folder/lib/$file"
done
check "the calibration folder is the computer's" test "$(readlink "$folder/lib/calibration")" = /var/lib/quilmara/calibration

# Every default template of the build, and nothing of a user's TEMPLATE folder.
expected=$(cd "$build/lib/DEFTEMPLATE" && find . -type f | sort)
installed=$(cd "$folder/lib/DEFTEMPLATE" 2>/dev/null && find . -type f | sort)
[ -n "$expected" ] && [ "$expected" = "$installed" ] || fail "DEFTEMPLATE differs: '$installed' instead of '$expected'"
check "no TEMPLATE folder is installed" test ! -e "$folder/lib/TEMPLATE"

# The desktop entries and the icons, named like the entries.
for program in TraceScope Glancer; do
  entry=$top/share/applications/org.quilmara.$program.desktop
  check "$entry" test -f "$entry"
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
  grep -qx "Exec=$prefix/bin/$program %f" "$entry" || fail "$entry does not start $prefix/bin/$program"
  grep -qx "Icon=org.quilmara.$program" "$entry" || fail "$entry names another icon"
  grep -qx "StartupWMClass=$program" "$entry" || fail "$entry names another window class"
  grep -q "^MimeType" "$entry" && fail "$entry registers file types"
  check "scalable icon of $program" grep -q "<svg" "$top/share/icons/hicolor/scalable/apps/org.quilmara.$program.svg"
  head -c 24 "$top/share/icons/hicolor/48x48/apps/org.quilmara.$program.png" | od -An -tx1 | tr -d ' \n' |
    grep -q "^89504e470d0a1a0a0000000d4948445200000030" || fail "48-pixel icon of $program"
done

# A person starts the installed program from the link: a user who cannot write the prefix.
person=nobody
if [ "$(id -u)" != 0 ] || ! command -v runuser >/dev/null || ! id "$person" >/dev/null 2>&1; then
  echo "SKIPPED: the start by another user needs root and runuser"
elif [ ! -x /usr/bin/Xvfb ]; then
  echo "SKIPPED: Xvfb is needed (tools/install-deps.sh installs it)"
else
  chmod 755 "$work"
  person_home=$work/person
  mkdir -p "$person_home/data" "$person_home/config" "$person_home/run" "$person_home/machine" "$person_home/tmp"
  chown -R "$person" "$person_home"
  chmod 700 "$person_home/run"
  cp "$build/bin/install_closewindow" "$folder/bin/"
  display=$((100 + $$ % 800))
  /usr/bin/Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  # An outside program: the server is up once its socket exists.
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  as_person=(runuser -u "$person" -- env -i PATH=/usr/bin:/bin HOME="$person_home" DISPLAY=":$display"
             LC_ALL=de_DE.UTF-8 XDG_DATA_HOME="$person_home/data" XDG_CONFIG_HOME="$person_home/config"
             XDG_RUNTIME_DIR="$person_home/run" QUILMARA_MACHINE_DIR="$person_home/machine" TMPDIR="$person_home/tmp")
  "${as_person[@]}" "$top/bin/TraceScope" >"$work/program.log" 2>&1 &
  program=$!
  "${as_person[@]}" "$folder/bin/install_closewindow" TraceScope 30 || fail "no TraceScope window to close"
  status=124
  for _ in $(seq 300); do
    if ! kill -0 "$program" 2>/dev/null; then
      wait "$program"
      status=$?
      break
    fi
    sleep 0.1
  done
  [ "$status" = 124 ] && kill "$program" 2>/dev/null
  [ "$status" = 0 ] || { cat "$work/program.log"; fail "TraceScope ended with status $status"; }
  user_templates=$person_home/data/Quilmara/TEMPLATE
  for file in $expected; do
    check "the user's TEMPLATE folder holds $file" test -f "$user_templates/$file"
  done
  check "the settings are kept in the user's data folder" test -f "$user_templates/TraceScope.ini"
  check "the prefix stays untouched" test ! -e "$folder/lib/TEMPLATE"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "installation checked"
