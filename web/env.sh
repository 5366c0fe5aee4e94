# Sourced by the browser build's scripts: Debian's emscripten wants Debian's node
# modules and Debian's python, whatever else is on PATH.
export NODE_PATH=/usr/share/nodejs
export EMSDK_PYTHON=/usr/bin/python3
