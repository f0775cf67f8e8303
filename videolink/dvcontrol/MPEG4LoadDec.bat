#!/bin/sh
# Registers the video decoders of the review player before it builds its graph. The platform's decoders
# need no registration: an installation may put its own steps here. Runs in the "DvControl" folder.
exit 0
