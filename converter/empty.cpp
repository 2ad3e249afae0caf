// Placeholder translation unit for a folder or target that has no sources of its own yet.
