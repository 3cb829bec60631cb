#include "channels/channellist.h"
