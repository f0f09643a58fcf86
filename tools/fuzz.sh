#!/usr/bin/env bash
# Builds the libFuzzer targets of every reader of outside data with clang and runs each for a
# bounded time, seeded from its fixtures and its regression inputs (tests/data/fuzz/<target>/).
# Each target's corpus is merged (-merge=1) after its run, so it keeps only inputs that add
# coverage instead of growing without bound. See docs/fuzzing.md.
# Usage: fuzz.sh [seconds per target, default 30] [target ...]   (default: every target)
# FUZZ_JOBS (default 6) sets the parallelism of the build and how many targets run side by side,
# each still for its seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
if ! command -v clang++ >/dev/null 2>&1; then
  # CI installs clang (packages.txt): there a missing compiler is a failure, not a skip.
  if [ -n "${CI:-}" ]; then
    echo "fuzz: clang++ is missing" >&2
    exit 1
  fi
  echo "fuzz: clang++ is missing, fuzzing skipped" >&2
  exit 0
fi
build="$root/build-fuzz"
data="$root/tests/data/fuzz"
shared="$root/../shared/fixtures"

# One target a line: name | the build targets that make its seed fixtures | seed files (globs
# below the build folder, b:..., the real files, s:..., or the source folder) | the longest input.
# The executable is <name>_fuzz; its regression seeds are tests/data/fuzz/<name>/ and its dictionary,
# when there is one, tests/data/fuzz/<name>.dict. A function seeds_<name>, when defined, adds seeds
# that need making.
table="
psd          | psd_fixtures              | b:tests/Corvane/Core/Psd/generated/*.psd s:psd/*.psd        | 262144
layer_folder |                           |                                                            | 16384
pack         | cvpack                    |                                                            | 16384
font         | corvane_font_fixtures     | b:tests/Corvane/Core/Render/fonts/*.fnt s:fnt/*.fnt          | 65536
particles    | corvane_particle_fixtures | tests/data/fx/*.ptc                                        | 16384
theora       | corvane_video_fixtures    | b:tests/Corvane/Core/Video/videos/*.ogv                    | 65536
profiles     |                           | tests/Corvane/Core/File/fixtures/profiles-*.xml            | 16384
config       |                           | tests/Corvane/Core/File/fixtures/game.xml                  | 16384
lang         |                           | tests/Corvane/Core/Lang/fixtures/*.xml                     | 16384
image        | corvane_image_fixtures    |                                                            | 65536
anim         | anim_fixtures             | b:tests/Corvane/Core/Animation/fixtures/*.scn b:tests/Corvane/Core/Animation/fixtures/*.lib | 16384
quest_scene  |                           |                                                            | 16384
audio        | bass_fixtures             | b:fixtures/sound/*.ogg                                     | 65536
ambient      |                           |                                                            | 16384
scenes_table |                           |                                                            | 16384
player_game  |                           | tests/Corvane/Core/File/fixtures/profiles-*.xml            | 65536
video_texts  |                           |                                                            | 16384
kd_decoders  |                           |                                                            | 65536
kd_zip       |                           |                                                            | 65536
kd_bar       |                           |                                                            | 65536
kd_image     |                           |                                                            | 65536
tidelink_text |                          |                                                            | 65536
tidelink_pages |                         |                                                            | 65536
tidelink_bridge |                        |                                                            | 8192
tidelink_scores |                        |                                                            | 16384
"

# The block readers' fixtures: the first byte picks the reader, in the target's order of keys.
seeds_psd() {
  local keys=(levl curv brit blnc hue2 selc thrs nvrt post mixr grdm phfl tySh SoCo GdFl PtFl lrFX lfx2 Patt)
  local i f
  for i in "${!keys[@]}"; do
    for f in "$build"/tests/Corvane/Core/Psd/generated/"${keys[$i]}"*.bin; do
      [ -e "$f" ] || continue
      { printf "\\x$(printf %02x "$i")"; cat "$f"; } >"$1/block-$(basename "$f")"
    done
  done
  # The same blocks as the real files hold them, cut out of those files.
  python3 - "$1" "${keys[@]}" "$shared"/psd/*.psd <<'PY'
import os, sys
out, keys, files = sys.argv[1], sys.argv[2:21], sys.argv[21:]
for path in files:
    data = open(path, 'rb').read()
    at, n = data.find(b'8BIM'), 0
    while at >= 0 and n < 40:
        key = data[at + 4:at + 8].decode('latin-1')
        length = int.from_bytes(data[at + 8:at + 12], 'big')
        if key in keys and 0 < length <= 65536 and at + 12 + length <= len(data):
            name = '%s/real-%s-%s-%d' % (out, key, os.path.basename(path)[:-4], at)
            open(name, 'wb').write(bytes([keys.index(key)]) + data[at + 12:at + 12 + length])
            n += 1
        at = data.find(b'8BIM', at + 4)
PY
}

# Packs of a small tree written by the pack tool.
seeds_pack() {
  local tree
  tree=$(mktemp -d)
  mkdir -p "$tree/gui/sub" "$tree/res"
  printf A >"$tree/gui/a.png"
  printf BB >"$tree/gui/sub/b.png"
  printf 'caf\xc3\xa9' >"$tree/res/caf$(printf '\xc3\xa9').xml"
  cp "$root/tests/data/fx/fx.ptc" "$tree/res/"
  "$build/tools/cvpack" "$tree" "$1/tree.dat" >/dev/null
  "$build/tools/cvpack" "$tree/gui" "$1/gui.dat" >/dev/null
  rm -rf "$tree"
}

# The image fixtures behind the byte that picks their extension (bmp dds gif jpg png tga).
# The layer's readers: a leading byte picks PNG (0), JPEG (1) or the formatted input (2).
seeds_kd_decoders() {
  python3 - "$1" "$root/tests/Support" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[2])
import image_fixtures as f
out = sys.argv[1]
seeds = {
    "png-rgba": b"\x00" + f.png(width=5, height=4, color_type=6, filter=4),
    "png-grey1": b"\x00" + f.png(width=9, height=3, color_type=0, bit_depth=1, filter=1),
    "png-rgb16": b"\x00" + f.png(width=3, height=2, color_type=2, bit_depth=16, filter=3, idat_splits=[5]),
    "jpeg-colour": b"\x01" + f.jpeg(width=17, height=13),
    "jpeg-grey": b"\x01" + f.jpeg(width=8, height=9, grayscale=True),
    "text-date": b"\x02" + b"2013/5/30 15:44:13",
    "text-all": b"\x02" + b"017 -1.5e3 word abc: xyzw (nil) 0x1f",
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as fh:
        fh.write(data)
PY
}

# The archive drivers' readers: the archives their tests use, from the repository's fixture writer.
seeds_archives() {
  python3 - "$1" "$root/tests/Support" "$2" <<'PY'
import json, os, subprocess, sys
out, support, kind = sys.argv[1], sys.argv[2], sys.argv[3]
entries = [["res/", ""], ["res/a.png", "PNG stored a", "stored"], ["res/sub/b.png", "b" * 300],
           ["Res/B.TXT", "capital letters"]]
if kind == "zip":
    items = [{"kind": "zip", "name": "plain.zip", "entries": entries},
             {"kind": "zip", "name": "assets.zip", "entries": [["assets/" + e[0]] + e[1:] for e in entries]},
             {"kind": "zip", "name": "claims.zip", "claims": {"res/sub/b.png": 100}, "entries": entries}]
else:
    seven = [e[:2] for e in entries[:3]] + [["empty.txt", ""]]
    items = [{"kind": "7z", "name": name + ".7z", "entries": seven, **args} for name, args in (
        ("copy", {"method": "Copy", "solid": False}), ("lzma", {"method": "LZMA", "solid": False}),
        ("lzma2", {"method": "LZMA2"}), ("bcj", {"method": "LZMA2", "bcj": True}),
        ("plain", {"method": "LZMA", "header_compression": False}))]
with open(os.path.join(out, "list.json"), "w") as f:
    json.dump(items, f)
subprocess.run([sys.executable, os.path.join(support, "archive_fixtures.py"), out, os.path.join(out, "list.json")],
               check=True)
os.remove(os.path.join(out, "list.json"))
PY
}
seeds_kd_zip() { seeds_archives "$1" zip; }
seeds_kd_bar() { seeds_archives "$1" 7z; }

# The image API's pictures: one of each codec and layout, whole files with no picking byte.
seeds_kd_image() {
  python3 - "$1" "$root/tests/Support" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[2])
import image_fixtures as f
out = sys.argv[1]
seeds = {
    "rgba.png": f.png(width=5, height=4, color_type=6, filter=4),
    "rgb-split.png": f.png(width=6, height=3, color_type=2, filter=[0, 1, 2], idat_splits=[3, 7]),
    "grey1.png": f.png(width=9, height=3, color_type=0, bit_depth=1, filter=1),
    "greyalpha16.png": f.png(width=3, height=2, color_type=4, bit_depth=16, filter=3),
    "420.jpg": f.jpeg(width=17, height=13, baseline=True, sample="2x2"),
    "restart.jpg": f.jpeg(width=16, height=16, baseline=True, sample="1x1", restart=1),
    "grey.jpg": f.jpeg(width=8, height=9, grayscale=True),
    "bottom.tga": f.tga(width=5, height=3, bits=24),
    "top.tga": f.tga(width=4, height=3, bits=32, top_left=True, image_id="0102"),
    "rgb16.tga": f.tga(width=3, height=2, bits=16),
    "rgba.pvr": f.pvr2(width=4, height=2),
    "mips-psp.pvr": f.pvr2(width=8, height=4, mipmaps=2, tag="PSP!"),
    "rgb565.pvr": f.pvr2(width=4, height=4, pixel_format="RGB565"),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as fh:
        fh.write(data)
PY
}

seeds_image() {
  local exts=(bmp dds gif jpg png tga) i f
  for i in "${!exts[@]}"; do
    for f in "$build"/tests/Corvane/Core/Render/images/*."${exts[$i]}"; do
      [ -e "$f" ] || continue
      { printf "\\x$(printf %02x "$i")"; cat "$f"; } >"$1/$(basename "$f")"
    done
  done
}

field() { echo "$1" | cut -d'|' -f"$2" | xargs; }

names=()
while IFS= read -r line; do
  [ -n "$line" ] && names+=("$(field "$line" 1)")
done <<<"$table"
selected=("$@")
[ ${#selected[@]} -gt 0 ] || selected=("${names[@]}")

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON -DCORVANE_BENCH=OFF >/dev/null
build_targets=()
for name in "${selected[@]}"; do
  line=$(echo "$table" | grep -E "^$name +\|") || { echo "fuzz: no target '$name'" >&2; exit 2; }
  build_targets+=("${name}_fuzz" $(field "$line" 2))
done
cmake --build "$build" --target "${build_targets[@]}" -j "${FUZZ_JOBS:-6}"

# Leaks count here, whatever the caller set for its own tests.
export ASAN_OPTIONS=${FUZZ_ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
work="$build/fuzz"
jobs=${FUZZ_JOBS:-6}
# One target: its summary line goes to $work/<name>.summary, what a failure shows to
# $work/<name>.report, and the file $work/<name>.failed marks a failure that fails the run.
fuzz_one() {
  local name=$1 line seeds corpus found log pattern f status runs cov
  line=$(echo "$table" | grep -E "^$name +\|")
  seeds="$work/seeds/$name" corpus="$work/corpus/$name" found="$work/new/$name"
  log="$work/$name.log"
  rm -rf "$seeds" "$found" "$corpus.merged" "$work/$name.summary" "$work/$name.report" "$work/$name.failed"
  mkdir -p "$seeds" "$corpus" "$found" "$work/artifacts"
  for pattern in $(field "$line" 3); do
    case "$pattern" in
    b:*) pattern="$build/${pattern#b:}" ;;
    s:*) pattern="$shared/${pattern#s:}" ;;
    *) pattern="$root/$pattern" ;;
    esac
    for f in $pattern; do
      [ -e "$f" ] && cp "$f" "$seeds/"
    done
  done
  ! declare -F "seeds_$name" >/dev/null || "seeds_$name" "$seeds"
  local regressions=() dict=()
  [ -d "$data/$name" ] && regressions=("$data/$name")
  [ -f "$data/$name.dict" ] && dict=("-dict=$data/$name.dict")
  local exe="$work/${name}_fuzz"
  # -rss_limit_mb/-malloc_limit_mb: no input may make a reader ask for more than 2 GiB; -timeout:
  # none may take 10 s. New inputs go to the first folder.
  status=ok
  # The seeds and the kept regression inputs once each: the same inputs every run, so a failure here
  # is a real regression and always fails.
  if ! (cd "$work" && "$exe" -runs=0 -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=2048 \
    -max_len="$(field "$line" 4)" -artifact_prefix="$work/artifacts/$name-" \
    "$seeds" "${regressions[@]}") >"$log.replay" 2>&1; then
    cat "$log.replay" >>"$log"
    status="FAILED (a seed or kept regression input)"
  fi
  [ "$status" = ok ] && (cd "$work" && "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=2048 \
    -max_len="$(field "$line" 4)" -print_final_stats=1 -artifact_prefix="$work/artifacts/$name-" \
    "${dict[@]}" "$found" "$corpus" "$seeds" "${regressions[@]}") >"$log" 2>&1 || status="${status/#ok/NEW FINDING}"
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}' || true)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  if [ "$status" = ok ]; then
    mkdir -p "$corpus.merged"
    if (cd "$work" && "$exe" -merge=1 -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=2048 \
      -max_len="$(field "$line" 4)" "$corpus.merged" "$corpus" "$found") >>"$log" 2>&1; then
      rm -rf "$corpus" "$found"
      mv "$corpus.merged" "$corpus"
    else
      status="FAILED (merge)"
    fi
  fi
  echo "fuzz $name: ${seconds} s, ${runs:-?} runs, ${cov:-no coverage}, corpus $(ls "$corpus" | wc -l) inputs: $status" \
    >"$work/$name.summary"
  if [ "$status" != ok ]; then
    # What the mutations find is new each run: it is reported with its input kept, and fails the
    # run only with FUZZ_STRICT=1, so that the test command's verdict stays the same from run to run.
    if [ "$status" != "NEW FINDING" ] || [ "${FUZZ_STRICT:-0}" = 1 ]; then
      touch "$work/$name.failed"
    fi
    {
      grep -E -A40 'ERROR: |==[0-9]+==|SUMMARY|Test unit written' "$log" | head -80 || tail -40 "$log"
      echo "fuzz $name: see $log and $work/artifacts/"
    } >"$work/$name.report"
  fi
}

mkdir -p "$work"
running=0
for name in "${selected[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$name" &
  running=$((running + 1))
done
wait
failed=()
summary=()
for name in "${selected[@]}"; do
  if [ -f "$work/$name.summary" ]; then
    summary+=("$(cat "$work/$name.summary")")
  else
    summary+=("fuzz $name: FAILED (no result)")
    failed+=("$name")
  fi
  [ ! -f "$work/$name.report" ] || cat "$work/$name.report" >&2
  [ ! -f "$work/$name.failed" ] || failed+=("$name")
done
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}"
  exit 1
fi
