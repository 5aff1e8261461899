// The real host on the bridge probe page instead of the wizard.
#include "assets/asset_table.h"
#include "host/application.h"

namespace kelo::assets {
const AssetTable& probe_page_table();
}

int main() { kelo::host::run(kelo::assets::probe_page_table()); }
