# Installed later.
