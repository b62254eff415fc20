/*
 * Checks that the Records folder under the local application-data path can be written: it creates
 * and removes a probe file, and makes the folder once if the first open fails.
 */
#include "link/ZELMOFileTransfer.h"

#include "data/AppSettings.h"
#include "data/TsrError.h"
#include "platform/Folders.h"

#include <cstdio>
#include <string>

int ZELMO_FILETRANSFER_Initialise()
{
    const char *appData = APPSETTINGS_GetLocalAppDataPath();
    if (!appData || !*appData) return TSR_ERR_FWRITE;
    const std::string folder = std::string(appData) + "/Records";
    const std::string probe = folder + "/temp.dat";
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (std::FILE *f = std::fopen(probe.c_str(), "w")) {
            std::fclose(f);
            std::remove(probe.c_str());
            return TSR_ERR_NONE;
        }
        // Only the first failure tries to make the folder. A second failed open, or a failed make,
        // gives TSR_ERR_FWRITE.
        if (attempt == 0 && !platform::PLATFORM_MakeFolder(folder)) return TSR_ERR_FWRITE;
    }
    return TSR_ERR_FWRITE;
}
