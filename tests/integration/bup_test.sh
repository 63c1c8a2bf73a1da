#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bup fsck with vorlan-cli as its par2: -g writes recovery files for each
# pack (par2 create -qq -t1 -n1 -c200 -- pack-HASH pack-HASH.pack
# pack-HASH.idx), a healthy repository passes (par2 verify -qq -t1 --
# PATH/pack-HASH), a flipped pack byte is found and repaired by -r
# (par2 repair), and a restore gives back the tree saved.
# Usage: bup_test.sh PATH-OF-vorlan-cli
source "$(dirname "$0")/lib.sh"

command -v bup >/dev/null || skip "bup is not installed"

cd "$work"
export BUP_DIR="$work/repository"
make_tree tree
bup init > bup.log 2>&1 || { cat bup.log; fail "bup init"; }
bup index tree > bup.log 2>&1 || { cat bup.log; fail "bup index"; }
bup save -q -n backup tree > bup.log 2>&1 || { cat bup.log; fail "bup save"; }

if ! bup fsck -g > fsck.log 2>&1; then
  cat fsck.log
  # bup names links to the pack and its index, in a folder of its own.
  grep -q "You must specify a list of files when creating." fsck.log &&
    fail "bup fsck -g: par2 create refused the links bup makes to the pack files (FILEs that are links)"
  fail "bup fsck -g"
fi
pack=$(ls "$BUP_DIR"/objects/pack/pack-*.pack)
[ -f "${pack%.pack}.par2" ] || { ls "$BUP_DIR/objects/pack"; fail "no recovery files for the pack"; }
expect_ours "$BUP_DIR"/objects/pack/*.par2
bup fsck > fsck.log 2>&1 || { cat fsck.log; fail "bup fsck of a healthy repository"; }

cp "$pack" pack.orig
flip_byte "$pack" 3000
cp "$pack" pack.damaged
status=0
bup fsck > fsck.log 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "bup fsck did not see the flipped byte"
# bup fsck -r: 100 when it repaired something.
status=0
bup fsck -r > fsck.log 2>&1 || status=$?
[ "$status" -eq 100 ] || { cat fsck.log; fail "bup fsck -r exited $status, not 100 (repaired)"; }
cmp "$pack" pack.orig || fail "the pack was not repaired to its bytes"
cmp "$pack.1" pack.damaged || fail "the damaged pack was not kept as .1"
bup fsck > fsck.log 2>&1 || { cat fsck.log; fail "bup fsck after the repair"; }

bup restore -C restored "/backup/latest$work/tree/" > restore.log 2>&1 || { cat restore.log; fail "bup restore"; }
diff -r tree restored || fail "the restored tree differs"
echo "bup: fsck -g, a clean fsck, a flipped pack byte repaired by fsck -r, restore"
