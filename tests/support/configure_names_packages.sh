#!/bin/sh
# Configuring where nothing the build needs can be found stops with one
# message that names each missing part with the Debian package to install.
# Usage: configure_names_packages.sh <cmake> <source dir> <work dir>
cmake=$1 src=$2 work=$3
rm -rf "$work" && mkdir -p "$work/project" "$work/empty" || exit 1
cat > "$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(probe NONE)
set(ZTCL_BUILD_TESTS ON)
include([==[$src/cmake/Dependencies.cmake]==])
CMAKE
# Headers, libraries and packages are looked for in an empty tree only, and
# pkg-config knows no package.
out=$(PKG_CONFIG_LIBDIR="$work/empty" PKG_CONFIG_PATH= "$cmake" -S "$work/project" -B "$work/build" \
      -DCMAKE_FIND_ROOT_PATH="$work/empty" -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
      -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY 2>&1)
status=$?
failed=0
[ $status -ne 0 ] || { echo "configure ended with status 0"; failed=1; }
for line in "Tcl 8.6 headers not found: install tcl8.6-dev" "Tk 8.6 headers not found: install tk8.6-dev" \
            "Motif headers not found: install libmotif-dev" "Xlib headers not found: install libx11-dev" \
            "X Toolkit (Xt) headers not found: install libxt-dev" "OpenGL headers not found: install libgl-dev" \
            "ImageMagick's MagickCore headers not found: install libmagickcore-6.q16-dev" \
            "GoogleTest not found: install libgtest-dev" "Eigen 3 not found: install libeigen3-dev" \
            "(scripts/install-deps installs all that ztcl needs to build and test)."; do
  # CMake wraps its messages: white space counts as one blank.
  printf '%s' "$out" | tr -s ' \n' '  ' | grep -qF "$line" || { echo "no \"$line\""; failed=1; }
done
[ $failed -eq 0 ] || printf -- '-- configure said:\n%s\n' "$out"
exit $failed
