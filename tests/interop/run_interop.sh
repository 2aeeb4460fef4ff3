#!/usr/bin/env bash
# One interop check between our store code and the reference runtime's binary formatter.
#   run_interop.sh CHECK DRIVER PEER_EXE SAMPLES WORKDIR MONO
set -euo pipefail
check=$1 driver=$2 peer=$3 samples=$4 work=$5 mono=${6:-}

if [[ -z "$mono" || ! -x "$mono" ]]; then
  echo "FAIL: mono is not installed; the interop checks need it (apt-get install mono-runtime mono-mcs)" >&2
  exit 1
fi
if [[ ! -f "$peer" ]]; then
  echo "FAIL: the peer $peer was not built (is mcs installed?)" >&2
  exit 1
fi

rm -rf "$work" && mkdir -p "$work/peer" "$work/ours" "$work/tmp"
"$mono" "$peer" write "$samples" "$work/peer"
"$driver" write "$samples" "$work/ours"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for peerFile in "$work"/peer/*.bin; do
  name=$(basename "$peerFile" .bin)
  ourFile="$work/ours/$name.bin"
  case "$check" in
    peer_files_read_by_us)
      "$mono" "$peer" read "$peerFile" > "$work/tmp/$name.peer.txt"
      "$driver" read "$peerFile" > "$work/tmp/$name.ours.txt" || { fail "$name: our reader refused the peer's file"; continue; }
      diff -u "$work/tmp/$name.peer.txt" "$work/tmp/$name.ours.txt" > /dev/null ||
        { diff -u "$work/tmp/$name.peer.txt" "$work/tmp/$name.ours.txt" | head -20 >&2; fail "$name: dumps differ"; } ;;
    our_files_read_by_peer)
      "$driver" read "$ourFile" > "$work/tmp/$name.ours.txt"
      "$mono" "$peer" read "$ourFile" > "$work/tmp/$name.peer.txt" || { fail "$name: the peer refused our file"; continue; }
      "$mono" "$peer" read "$peerFile" > "$work/tmp/$name.ref.txt"
      diff -u "$work/tmp/$name.ref.txt" "$work/tmp/$name.peer.txt" > /dev/null ||
        { diff -u "$work/tmp/$name.ref.txt" "$work/tmp/$name.peer.txt" | head -20 >&2; fail "$name: peer sees different content in our file"; } ;;
    same_bytes)
      cmp "$peerFile" "$ourFile" || fail "$name: our bytes differ from the peer's" ;;
    roundtrip_same_bytes)
      # Load then save must give what the peer gives for load then save: the loaded state matches.
      "$mono" "$peer" roundtrip "$peerFile" "$work/tmp/$name.peer.bin"
      "$driver" roundtrip "$peerFile" "$work/tmp/$name.ours.bin"
      cmp "$work/tmp/$name.peer.bin" "$work/tmp/$name.ours.bin" || fail "$name: reloaded store saves differently" ;;
    json_roundtrip)
      "$driver" json "$peerFile" "$work/tmp/$name.json"
      "$driver" roundtrip "$work/tmp/$name.json" "$work/tmp/$name.fromjson.bin"
      cmp "$peerFile" "$work/tmp/$name.fromjson.bin" || fail "$name: binary -> JSON -> binary changed the file" ;;
    *) echo "unknown check $check" >&2; exit 2 ;;
  esac
done
count=$(ls "$work"/peer/*.bin | wc -l)
if (( failures > 0 )); then echo "$failures of $count samples failed" >&2; exit 1; fi
echo "all $count samples passed ($check)"
