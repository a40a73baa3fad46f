SELECT * from provider_type
