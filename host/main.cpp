// KELO Vostrel Factory Reset: the window on the embedded wizard page.
// The program reads no argument and no environment variable of its own.
#include "assets/asset_table.h"
#include "host/application.h"

int main() { kelo::host::run(kelo::assets::embedded_asset_table()); }
