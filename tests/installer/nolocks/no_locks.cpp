// Placeholder: replaced by the flock stand-in.
