#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

// The id the desktop gave this start of the program for the player's click,
// which lets a window manager's focus stealing prevention tell a window that
// the player asked for from one that pushes itself forward: the X11 startup
// notification id (GDK takes DESKTOP_STARTUP_ID from the environment as it
// opens the display), else a Wayland activation token (XDG_ACTIVATION_TOKEN).
// Empty for a start from a terminal.
std::string StartActivationId();

// The time of the player's click that an X11 startup id carries after
// "_TIME", as the startup notification standard has it; none when it has
// no such time.
std::optional<guint32> StartupIdTime(const std::string& id);

// Brings a toplevel to the player: restored when minimised, moved to the
// workspace the player is on, raised and given the keyboard, on the
// strength of activationId (another start's StartActivationId) when there
// is one.
void BringWindowForward(GtkWidget* window, const std::string& activationId);
