// Temporary: replaced by the utility services.
