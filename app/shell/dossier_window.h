// The dossier-window interfaces of the frame live in app/ui, where the
// dossier windows above it (app/dossier) reach them too.
#pragma once

#include "app/ui/dossier_window.h"
