/*
 * Generates this message's field table from the list in its header.
 */
#include "services/proto/DownloadedSafeRequest.h"

BRISENDA_MESSAGE_TABLE(DownloadedSafeRequest, DOWNLOADEDSAFEREQUEST_FIELDS)
