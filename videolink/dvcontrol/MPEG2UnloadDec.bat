#!/bin/sh
# Unregisters the MPEG-2 video decoders before the look-back player builds an MPEG-1 graph. The platform's
# decoders need no registration: an installation may put its own steps here. Runs in the "DvControl" folder.
exit 0
