PROVIDE(__imp__StgOpenStorageEx = "__imp__StgOpenStorageEx@32");
