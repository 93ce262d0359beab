#!/bin/sh
# Checks that a build trusts no update description signed with the secret
# key RFC 8032 prints (section 7.1, TEST 1): signs one with it and asks the
# build's harrowmark-sign-update, which checks with the key the build's
# programs trust, whether it would be believed. Run by ctest on the test
# build and by scripts/package.sh on the package build.
#
#   published-key-refused.sh SIGN_TOOL
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
echo 9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60 > "$dir/published.key"
printf '#!/bin/sh\necho forged\n' > "$dir/harrowmark-9.9.9"
"$tool" sign "$dir/published.key" 9.9.9 "$dir/harrowmark-9.9.9" > "$dir/harrowmark.inf"
if "$tool" check "$dir/harrowmark.inf" > "$dir/said" 2>&1; then
  echo "this build believes a description signed with the published test key:" >&2
  cat "$dir/said" >&2
  exit 1
fi
if ! grep -q -e "without the maker's update key" -e "signature does not match" "$dir/said"; then
  echo "the description was refused for another reason than its key:" >&2
  cat "$dir/said" >&2
  exit 1
fi
cat "$dir/said"
