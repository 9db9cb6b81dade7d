#!/usr/bin/env bash
# Once script/setup has run, every package it asks for shows as installed under that name, so
# the next start goes straight to the build and needs no network. Run with the source folder.
set -euo pipefail
cd "$1"
source script/packages
missing=$(missing_packages)
if [ -n "$missing" ]; then
    echo "script/packages names packages that are not installed under those names:" $missing
    exit 1
fi

echo "every package is installed by the name script/setup checks"
