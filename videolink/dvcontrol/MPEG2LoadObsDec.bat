#!/bin/sh
# Registers the MPEG-2 video decoders before the real-time player builds an MPEG-2 graph. The platform's
# decoders need no registration: an installation may put its own steps here. Runs in the "DvControl" folder.
exit 0
