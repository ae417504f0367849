set(QBX_SHARED_DOUBLES trace keytype)
