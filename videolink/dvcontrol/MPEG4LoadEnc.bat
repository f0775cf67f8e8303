#!/bin/sh
# Prepares the MPEG-4 encoder before the recorder builds its capture graph. The platform's encoders need no
# preparation: an installation may put its own steps here. Runs in the "DvControl" folder.
exit 0
